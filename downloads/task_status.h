// Task status codes and the texts the download page and the toasts get for them. Portable.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kTaskWaiting = -1;
constexpr int32_t kTaskInitialising = 0;   // picked by the scheduler; memory only
constexpr int32_t kTaskDownloading = 1;
constexpr int32_t kTaskPaused = 2;
constexpr int32_t kTaskCompleted = 3;
constexpr int32_t kTaskFailed = 4;         // sent to the page only
constexpr int32_t kTaskShownPaused = 5;    // read from the list file, restored as waiting
constexpr int32_t kTaskStopForRemoval = 6; // memory only

// What set_status carries for a status given as a decimal text: the page's code and text.
struct PageStatus {
    std::string code;
    std::string text;
};
PageStatus PageStatusOf(const std::string& status);

// The page's speed text for bytes per second: "1.5M/S" from 1 MiB/s up, else "1023K/S".
std::string SpeedText(int32_t bytes_per_second);
// The engine's fraction 0..1 as a whole percent (the integer part of fraction x 100).
int32_t PercentOf(float fraction);
// At most `limit` bytes of a GBK text, never ending inside a double-byte character.
std::string GbkPrefix(const std::string& text, size_t limit);
// A name as a notice carries it: its GbkPrefix, followed by "…" when that left something off.
std::string NoticeName(const std::string& name, size_t limit);
