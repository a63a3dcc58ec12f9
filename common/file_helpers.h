// File and folder tests, a file of fixed size, and raw writes.
#pragma once
#include <windows.h>

#include <string>

#include "bytes.h"

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Creates every missing folder of the path (a "\" is appended when missing).
bool EnsureDirectory(const std::string& path);
// 1 on success, else the Windows error code; a file whose length could not be set is deleted.
int CreateFileOfSize(const std::string& path, int length);
HANDLE OpenFileReadWrite(const std::string& path);
// The size as a decimal text; a file held open without sharing is sized through the
// file-system object. Formatted: the shell's short byte-size text with "B" units.
std::string FileSizeText(const std::string& path, bool formatted = false);
bool SeekFile(HANDLE file, int offset);
bool WriteFileBytes(HANDLE file, const Bytes& bytes);
