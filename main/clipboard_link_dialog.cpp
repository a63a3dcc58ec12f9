/*
 * When the clipboard changes, the dialog reads its text. If the text differs from the last text
 * seen and holds a magnet link or a 40-character hash, the dialog shows that link in its edit box.
 * The open button then hands the edit box's text to the page. LoadClipboardLinkDialog attaches the
 * handlers before Create, so they are in place when the window is built. Closing only hides the
 * dialog, and the window leaves the clipboard chain only when it is destroyed.
 */
#include "clipboard_link_dialog.h"

#include <string>

#include "clipboard_watcher.h"
#include "page_bridge.h"
#include "program_globals.h"
#include "program_icon_picture.h"
#include "regex_matcher.h"
#include "window_shadow.h"

forms::Form clipboard_link_dialog;

namespace {

using forms::ControlKind;

const forms::ControlRow kClipboardLinkControls[] = {
    {"bg_bar", ControlKind::kPictureBox, "", 0, 0, 380, 40},
    {"标签1", ControlKind::kLabel, "bg_bar", 40, 8, 150, 24, "打开链接"},
    {"图片框1", ControlKind::kPictureBox, "bg_bar", 7, 7, 25, 25},
    {"关闭1", ControlKind::kPictureButton, "bg_bar", 330, 0, 46, 29, "X"},
    {"标签2", ControlKind::kLabel, "", 15, 50, 350, 24, "您剪贴板复制的链接"},
    {"input_magnet", ControlKind::kEdit, "", 15, 78, 350, 50, "", forms::kMultiLine},
    {"btn_open_magnet", ControlKind::kImageButton, "", 15, 145, 350, 35, "打开链接", forms::kHandCursor},
};

// Another program may still hold the clipboard for a moment after telling us of the change.
std::string ReadClipboardText(HWND window) {
    bool opened = false;
    // The clipboard gets up to 20 tries, 10 ms apart, so about 200 ms in all, before the read
    // gives up with empty text.
    for (int attempt = 0; attempt < 20 && !(opened = OpenClipboard(window)); ++attempt) Sleep(10);
    if (!opened) return "";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            // The length is bounded by the block's size, so a text with no terminator is not read
            // past its block.
            text.assign(bytes, strnlen(bytes, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    // This is reached only when the clipboard was opened, so every successful OpenClipboard is
    // paired with one close.
    CloseClipboard();
    return text;
}

// The magnet link up to the end of its hash, or a 40-character hash ending a line or
// followed by "." and more (a torrent file's name); empty when the text holds neither.
std::string FindLink(const std::string& text) {
    RegexMatcher matcher;
    // The character class stops at the first other character, so "magnet:?xt=urn:btih:AB12&dn=x"
    // yields "magnet:?xt=urn:btih:AB12".
    matcher.Execute("magnet:\\?xt=urn:btih:[a-zA-Z0-9]+", text);
    if (matcher.MatchCount() > 0) return matcher.MatchText(1);
    matcher.Execute("([a-zA-Z0-9]{40})(\\..+)?$", text);
    // For "<40 letters and digits>.torrent", submatch 1 is the 40 characters alone, without the
    // name's extension.
    if (matcher.MatchCount() > 0) return matcher.SubMatchText(1, 1);
    return "";
}

void OnDialogCreated() {
    SetWindowShadow(clipboard_link_dialog.handle(), 0xA8A8A8);
    clipboard_link_dialog["图片框1"].SetPicture(ProgramIconPicture());
    for (const char* name : {"标签1", "标签2", "btn_open_magnet"})
        clipboard_link_dialog[name].SetFontFace(private_font.face);
}

void AttachHandlers() {
    clipboard_link_dialog.on_created = OnDialogCreated;
    // Refusing the close keeps the window, and with it the clipboard watching, alive for the next
    // copy.
    clipboard_link_dialog.on_can_close = [] {
        clipboard_link_dialog.Hide();
        return false;
    };
    // This runs before the window goes, while its handle and properties still exist to be undone.
    clipboard_link_dialog.on_will_destroy = [] { LeaveClipboardChain(clipboard_link_dialog.handle()); };
    clipboard_link_dialog.On("btn_open_magnet", forms::Event::kClicked, [](const forms::ControlEvent&) {
        OpenMagnetInPage(clipboard_link_dialog["input_magnet"].Text());
        clipboard_link_dialog.Hide();
    });
    clipboard_link_dialog.On("关闭1", forms::Event::kClicked, [](const forms::ControlEvent&) {
        clipboard_link_dialog.Hide();
    });
    clipboard_link_dialog.on_key_down = [](int key) {
        if (key == VK_ESCAPE) clipboard_link_dialog.Hide();
    };
}

}  // namespace

void LoadClipboardLinkDialog(HWND owner) {
    // The handlers go on first, because Create fires on_created.
    AttachHandlers();
    clipboard_link_dialog.Create({.caption = kClipboardLinkCaption, .width = 380, .height = 200, .framed = false,
                                  .owner = owner},
                                 kClipboardLinkControls);
}

void OnClipboardChanged(HWND window, UINT message, WPARAM, LPARAM) {
    // The watcher also passes chain changes and destruction; only a change of contents is acted
    // on.
    if (message != WM_DRAWCLIPBOARD) return;
    const std::string text = ReadClipboardText(window);
    if (text == last_clipboard_text) return;
    // The text is recorded even when it holds no link, so copying the same text again does
    // nothing.
    last_clipboard_text = text;
    const std::string link = FindLink(text);
    if (link.empty()) return;
    // The link is only proposed here: the user can edit it before pressing open.
    clipboard_link_dialog["input_magnet"].SetText(link);
    clipboard_link_dialog.Show();
}
