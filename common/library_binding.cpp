#include "library_binding.h"

#include "run_folder.h"

HMODULE OutsideLibrary::Load() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!module_ && !exact_path_.empty()) {
        module_ = LoadLibraryExA(exact_path_.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    } else if (!module_) {
        // The run folder first, so a copy elsewhere on the search path never stands in.
        module_ = LoadLibraryA((RunFolder() + "\\" + file_name_).c_str());
        if (!module_) module_ = LoadLibraryA(file_name_.c_str());
    }
    return module_;
}

void OutsideLibrary::UseExactPath(const std::string& full_path) {
    std::lock_guard<std::mutex> hold(mutex_);
    exact_path_ = full_path;
}

void OutsideLibrary::Release() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
}

FARPROC OutsideLibrary::TryBind(const char* name) {
    HMODULE module = Load();
    return module ? GetProcAddress(module, name) : nullptr;
}

FARPROC OutsideLibrary::Bind(const char* name) {
    FARPROC function = TryBind(name);
    if (!function) EndWithBindingError(file_name_, name);
    return function;
}

void EndWithBindingError(const std::string& library, const std::string& function) {
    const std::string text = "无法调用 " + library + " 中的函数 " + function + "，程序将退出。";
    MessageBoxA(nullptr, text.c_str(), "信息：", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}
