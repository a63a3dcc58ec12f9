/*
 * Implements the small objects' out-of-line members. Settings and menu items are read and changed
 * under each object's mutex and handed out as copies. A query callback reports its answer at most
 * once, and the context-menu callback keeps its browser referenced until the callback itself is
 * released.
 */
#include "objects.h"

#include "automation.h"
#include "browser.h"

namespace aquarius {

EngineSettings SettingsImpl::values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

void SettingsImpl::Set(std::string EngineSettings::*field, const char* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.*field = text ? text : "";
}

// An unanswered callback reports failure when destroyed; if it was already answered, Answer
// returns without reporting.
QueryCallbackImpl::~QueryCallbackImpl() { Answer(false, "not answered"); }

void QueryCallbackImpl::Answer(bool success, const std::string& text) {
    if (answered_.exchange(true)) return;
    ReportQueryAnswer(browser_id_, query_id_, success, text);
}

int MenuModelImpl::GetCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(items_.size());
}

void MenuModelImpl::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
}

std::vector<MenuItem> MenuModelImpl::items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

RunContextMenuCallbackImpl::RunContextMenuCallbackImpl(BrowserImpl* browser) : browser_(browser) {
    browser_->AddRef();
}

RunContextMenuCallbackImpl::~RunContextMenuCallbackImpl() { browser_->Release(); }

// After Cancel or an earlier Continue, done_ is already set and no command runs.
void RunContextMenuCallbackImpl::Continue(int command_id) {
    if (!done_.exchange(true)) browser_->RunMenuCommand(command_id);
}

}  // namespace aquarius
