#include "message_box.h"

#include <windows.h>

namespace forms {

void ShowMessage(const std::string& text, const std::string& caption) {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL);
}

bool AskOkCancel(const std::string& text, const std::string& caption) {
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_TASKMODAL) == IDOK;
}

}  // namespace forms
