// The failure log down_err.dat of the run folder: one text block appended per engine
// failure, never read by the program.
#pragma once
#include <cstdint>
#include <string>

// Dropped without a word when the log cannot be opened.
void LogTaskFailure(const std::string& filename, const std::string& size_text, int32_t progress, int32_t fail_code);
std::string FailureLogPath();
