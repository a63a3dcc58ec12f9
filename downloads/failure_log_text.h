// The text blocks of the failure log: the engine's failure codes as texts and the local
// time of logging in the log's own form. Portable.
#pragma once
#include <cstdint>
#include <string>

#include "timestamp_text.h"

// The text of an engine failure code; empty for a code without one.
std::string FailureText(int32_t code);
// "2024年5月6日7时8分9秒"; the seconds, then the minutes, then the hour are left off
// while they and everything after them are 0.
std::string FailureTimeText(const LocalTimeFields& time);
// One whole block, ending with CR LF.
std::string FailureBlock(int32_t code, const LocalTimeFields& time, const std::string& file_name,
                         const std::string& size_text, int32_t progress);
