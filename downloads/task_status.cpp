/*
 * Maps status codes, speeds and progress to what the download page shows, and cuts GBK names to a
 * byte limit without splitting a character.
 */
#include "task_status.h"

#include <cstdio>

#include "gbk_text.h"

PageStatus PageStatusOf(const std::string& status) {
    static const struct {
        const char* status;
        const char* code;
        const char* text;
    } kTexts[] = {
        {"-1", "-1", "等待中"}, {"0", "0", "初始化"},   {"1", "1", "下载中"}, {"2", "2", "暂停中"},
        {"3", "3", "已完成"},   {"4", "2", "下载失败"}, {"5", "5", "暂停中"},
    };
    for (const auto& entry : kTexts) {
        if (status == entry.status) return {entry.code, entry.text};
    }
    // An unknown status passes through as its own code with an empty text: "6" gives {"6", ""}.
    return {status, ""};
}

std::string SpeedText(int32_t bytes_per_second) {
    // 1572864 gives "1.5M/S". Below 1 MiB only whole KiB are shown: 1048575 gives "1023K/S".
    if (bytes_per_second >= 1048576) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1fM/S", bytes_per_second / 1048576.0);
        return text;
    }
    return std::to_string(bytes_per_second / 1024) + "K/S";
}

int32_t PercentOf(float fraction) {
    const float percent = fraction * 100;
    // The engine gives 0..1; anything outside (or not a number) is held to the page's range.
    if (!(percent >= 0)) return 0;
    if (percent >= 100) return 100;
    return static_cast<int32_t>(percent);
}

std::string GbkPrefix(const std::string& text, size_t limit) {
    size_t end = 0;
    while (end < text.size()) {
        // A lead byte that is the last byte counts as one byte. With two double-byte characters
        // and a limit of 3, the prefix stops at 2 bytes.
        const size_t width = IsGbkLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + width > limit) break;
        end += width;
    }
    return text.substr(0, end);
}

std::string NoticeName(const std::string& name, size_t limit) {
    const std::string prefix = GbkPrefix(name, limit);
    return prefix.size() < name.size() ? prefix + "\xA1\xAD" : prefix;  // "…" in GBK
}
