/*
 * A second start hands its command line to the running instance through one settings value,
 * guarded by a named local mutex that both processes open. The writer overwrites the value. The
 * poller reads and clears it under the same lock, then opens any magnet text in the page and
 * brings the main window forward.
 */
#include "instance_mailbox.h"

#include <windows.h>

#include "config_file.h"
#include "main_window.h"
#include "page_bridge.h"
#include "wait_pumping.h"

namespace {

constexpr const char* kMailboxMutex = "Local\\velmora_instance_mailbox";
// A holder that died inside the exchange must not block the mailbox for ever.
constexpr DWORD kMailboxWaitMs = 5000;

class MailboxLock {
public:
    MailboxLock() : mutex_(CreateMutexA(nullptr, FALSE, kMailboxMutex)) {
        // A timeout leaves owned_ false, and the caller then goes on without the lock. An
        // abandoned mutex counts as owned, so a dead holder's lock is taken over.
        if (mutex_) owned_ = WaitForSingleObject(mutex_, kMailboxWaitMs) != WAIT_TIMEOUT;
    }
    ~MailboxLock() {
        if (owned_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    MailboxLock(const MailboxLock&) = delete;
    MailboxLock& operator=(const MailboxLock&) = delete;

private:
    HANDLE mutex_;
    bool owned_ = false;
};

}  // namespace

std::string MailboxText(const std::string& command_line) {
    if (command_line.empty() || command_line.find_first_of("\r\n") != std::string::npos) return "start";
    return command_line;
}

void WriteMailbox(const std::string& text) {
    MailboxLock lock;
    WriteConfigValue("conn", "data", text.c_str());
}

std::string TakeMailbox() {
    MailboxLock lock;
    const std::string text = ReadConfigValue("conn", "data", "");
    // The value is cleared only when it held something, which avoids a write every second.
    if (!text.empty()) WriteConfigValue("conn", "data", "");
    return text;
}

void PollInstanceMailbox() {
    for (;;) {
        const std::string text = TakeMailbox();
        if (!text.empty()) {
            // Any other text, such as "start", only brings the window forward.
            if (text.find("magnet") != std::string::npos) OpenMagnetInPage(text);
            ShowMainWindow();
        }
        WaitPumping(1000);
    }
}
