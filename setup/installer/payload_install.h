// The working half of the installer: unpacking the appended payload into install_dir with
// the archiver library, and registering the product once the archiver reports the end.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "control.h"
#include "extract_progress_record.h"

// Unpacks the payload into install_dir; returns once the archiver has finished. False when
// the archiver could not be written or failed: then nothing is registered, no end report
// comes and SZ.DLL is gone again.
bool StartInstall();
// The label whose feedback event receives the progress reports (state, percent).
void RememberProgressTarget(HWND window, forms::Control* label);
int32_t ExtractPayload(const std::string& archive_path, const std::string& mask, const std::string& folder);
std::string BuildExtractCommand(const std::string& command, const std::string& archive_path,
                                const std::string& folder, const std::string& mask);
BOOL WINAPI OnExtractProgress(HWND window, UINT message, UINT state, LPVOID record);
// Removes SZ.DLL and registers the product: remover.dat, the two shortcuts, nine registry values.
void FinishInstall();
// The report a record gives: the percent of the current file, 0 to 100.
int ProgressPercent(const ExtractProgressRecord& record);
