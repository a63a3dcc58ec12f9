// A top-level window of the window library.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace forms {

struct FormSpec {
    std::string caption;
    int width = 0;
    int height = 0;
    bool framed = true;       // false: no system caption or border
    bool centered = true;     // else placed at left, top
    int left = 0;
    int top = 0;
};

class Form {
public:
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    // Creates the window; the created handler runs before Create returns.
    bool Create(const FormSpec& spec);
    void Show();
    void Destroy();
    HWND handle() const { return window_; }

    std::function<void()> on_created;
    std::function<void()> on_will_destroy;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    HWND window_ = nullptr;
};

}  // namespace forms
