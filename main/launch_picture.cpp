#include "launch_picture.h"

#include <string>

#include "application.h"
#include "config_file.h"
#include "http_request.h"
#include "launch_slide.h"
#include "main_window.h"
#include "page_query_fields.h"
#include "program_globals.h"
#include "service_answer.h"
#include "shell_folders.h"
#include "wait_pumping.h"

namespace {

constexpr int kCountdownHeight = 36;                   // pixels, in the 50 of the label
constexpr COLORREF kCountdownColour = RGB(30, 91, 198);  // the design's own blue

// This thread never touches the window itself: each change runs on the UI thread, and the
// controls are looked up there each time (they go when the window does).
void OnUi(const std::function<void()>& work) { forms::RunOnUiThread(work); }

void ShowCountdown(int seconds) {
    OnUi([seconds] { main_window["bq_launch_wait"].SetText(std::to_string(seconds)); });
}

// The seconds the service asked for; its picture and what a press opens take effect at once.
int ApplyLaunchConfiguration() {
    JsonDocument document;
    // Anything but a proper answer keeps the design picture and its countdown.
    if (!AskService("client/launcher_config", "type=pc", document) || document.GetText("code") != "1" ||
        document.GetText("data.show") != "1")
        return 3;
    const Bytes picture = HttpRequest(document.GetText("data.pic"));
    OnUi([&picture] { main_window["pic_launch"].SetPicture(picture); });
    const int countdown = ConfigNumber(document.GetText("data.wait"));
    const LaunchInfo info{1, document.GetText("data.type"), document.GetText("data.url")};
    // Written whole on the UI thread, so a press reads one record.
    OnUi([&info] { launch_info = info; });
    return countdown;
}

void SlideAway() {
    int top = 0;
    OnUi([&top] { top = main_window["pic_launch"].Top(); });
    for (const SlideStep& step : LaunchSlideSteps(top)) {
        OnUi([&step] { main_window["pic_launch"].SetTop(step.top); });
        WaitPumping(step.wait_ms);
    }
    OnUi([] { main_window["pic_launch"].SetVisible(false); });
}

}  // namespace

void ShowLaunchPicture() {
    OnUi([] {
        // Large in the middle of the design's white badge, which the label fills.
        forms::Control& countdown = main_window["bq_launch_wait"];
        countdown.SetFontHeight(kCountdownHeight);
        countdown.SetFontFace(private_font.face);
        countdown.SetTextColour(kCountdownColour);
    });
    ShowCountdown(3);
    const int countdown = ApplyLaunchConfiguration();
    for (int i = 1; i <= countdown; ++i) {
        WaitPumping(1000);
        ShowCountdown(countdown - i);
    }
    SlideAway();
}

void OnLaunchPicturePressed() {
    if (launch_info.shown != 1) return;
    if (launch_info.type == "inner") {
        main_browser.GetMainFrame().LoadURL(launch_info.url);
    } else if (launch_info.type == "outer" && IsBrowserAddress(launch_info.url)) {
        // Only web addresses that stay one argument of the browser: the service sends them.
        forms::OpenWithShell(launch_info.url);
    }
}
