// Message boxes as the programs show them: caption "信息：" unless one is given, no owner
// window, task-modal (every window of the program waits for the answer).
#pragma once
#include <string>

namespace forms {

inline constexpr const char* kMessageCaption = "信息：";

// The button that Enter presses in a question.
enum class DefaultAnswer { kOk, kCancel };

void ShowMessage(const std::string& text, const std::string& caption = kMessageCaption);
// OK and Cancel; true when OK was chosen (closing the box counts as Cancel).
bool AskOkCancel(const std::string& text, const std::string& caption = kMessageCaption,
                 DefaultAnswer default_answer = DefaultAnswer::kOk);

}  // namespace forms
