/*
 * Loads one library per OutsideLibrary object on first use and binds functions by name. Every load
 * and release happens under mutex_, and the module stays cached until Release. A failed load
 * leaves module_ null, so the next bind tries again. Bind turns a missing library or function into
 * EndWithBindingError.
 */
#include "library_binding.h"

#include "run_folder.h"
#include "system_library.h"

HMODULE OutsideLibrary::Load() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Once UseExactPath has set a path, only that path is tried.
    if (!module_ && !exact_path_.empty()) {
        module_ = LoadLibraryAtPath(exact_path_);
    } else if (!module_) {
        // The run folder, else System32; never a search of the current folder or the path,
        // where anyone may have put a library of that name.
        module_ = LoadLibraryA((RunFolder() + "\\" + file_name_).c_str());
        if (!module_) module_ = LoadSystemLibrary(file_name_);
    }
    return module_;
}

void OutsideLibrary::UseExactPath(const std::string& full_path) {
    std::lock_guard<std::mutex> hold(mutex_);
    exact_path_ = full_path;
}

void OutsideLibrary::Release() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Clearing module_ makes the next Load load the library again.
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
}

FARPROC OutsideLibrary::TryBind(const char* name) {
    HMODULE module = Load();
    return module ? GetProcAddress(module, name) : nullptr;
}

FARPROC OutsideLibrary::Bind(const char* name) {
    FARPROC function = TryBind(name);
    // EndWithBindingError does not return, so a caller of Bind never receives null.
    if (!function) EndWithBindingError(file_name_, name);
    return function;
}

void EndWithBindingError(const std::string& library, const std::string& function) {
    const std::string text = "无法调用 " + library + " 中的函数 " + function + "，程序将退出。";
    MessageBoxA(nullptr, text.c_str(), "信息：", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}
