// SZ.DLL's two exports: the progress callback of the next extractions, and the extraction
// command itself. Both are stdcall; the .def file exports them undecorated.
#include <windows.h>

#include <string>

#include "extract_command.h"
#include "extract_progress_record.h"
#include "payload_extractor.h"

namespace {

using ProgressCallback = BOOL(WINAPI*)(HWND window, UINT message, UINT state, LPVOID record);

HWND progress_window = nullptr;
ProgressCallback progress_callback = nullptr;

std::wstring WideFromGbk(const std::string& text) {
    const int n = MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

void WriteOutput(LPSTR output, DWORD size, const char* text) {
    if (!output || size == 0) return;
    lstrcpynA(output, text, static_cast<int>(size));
}

// The caller's window messages flow while the archiver works, so its queue never fills up
// with the reports it is posted.
void LetMessagesFlow() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

extern "C" {

BOOL WINAPI SevenZipSetOwnerWindowEx(HWND window, LPVOID callback) {
    progress_window = window;
    progress_callback = reinterpret_cast<ProgressCallback>(callback);
    return TRUE;
}

int WINAPI SevenZip(HWND, LPCSTR command_line, LPSTR output, DWORD output_size) {
    const auto command = ParseExtractCommand(command_line ? command_line : "");
    if (!command) {
        WriteOutput(output, output_size, ExtractResultText(kExtractBadCommand));
        return kExtractBadCommand;
    }
    const HWND window = progress_window;
    const ProgressCallback callback = progress_callback;
    const int result = ExtractArchive(
        WideFromGbk(command->archive), WideFromGbk(command->folder),
        [window, callback](unsigned state, ExtractProgressRecord& record) {
            return !callback || callback(window, 0, state, &record) != FALSE;
        },
        LetMessagesFlow);
    WriteOutput(output, output_size, ExtractResultText(result));
    return result;
}

}  // extern "C"
