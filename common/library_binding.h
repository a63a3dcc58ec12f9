// Binding of outside libraries: a library is loaded by file name from the run folder (a
// system library from System32) and each function is bound by name at its first call. A
// missing library or function ends the program with an error box that names both.
//
//   static OutsideLibrary xldl("xldl.dll");
//   BOOL Init() { static auto fn = xldl.Get<BOOL(WINAPI*)()>("XL_Init"); return fn(); }
#pragma once
#include <windows.h>

#include <mutex>
#include <string>

class OutsideLibrary {
public:
    explicit OutsideLibrary(std::string file_name) : file_name_(std::move(file_name)) {}
    OutsideLibrary(const OutsideLibrary&) = delete;
    OutsideLibrary& operator=(const OutsideLibrary&) = delete;

    // The function's address; never returns when the library or the function is missing.
    template <class Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(Bind(name)));
    }

    // The function's address, or null: for callers that must test before use.
    FARPROC TryBind(const char* name);
    // From then on the library is loaded from exactly this path, never searched for elsewhere.
    void UseExactPath(const std::string& full_path);
    // Unloads the library, so its file can be deleted; the next bind loads it again.
    // Addresses bound before are invalid from then on.
    void Release();
    const std::string& file_name() const { return file_name_; }

private:
    FARPROC Bind(const char* name);
    HMODULE Load();

    std::string file_name_;
    std::string exact_path_;
    std::mutex mutex_;
    HMODULE module_ = nullptr;
};

// Shows the binding error box and ends the process. Exposed for the few callers that
// find a missing piece themselves.
[[noreturn]] void EndWithBindingError(const std::string& library, const std::string& function);
