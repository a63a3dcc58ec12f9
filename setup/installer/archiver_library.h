// The archiver library the installer carries, written out as SZ.DLL for one install.
//
// It goes into a new folder of its own that only administrators and SYSTEM may write (never
// beside the installer, where anyone who can write to the download folder could plant a
// library of that name), is created new, read back and compared before it is loaded by its
// full path, and is unloaded before file and folder are deleted.
#pragma once
#include <string>

#include "library_binding.h"

// The library that ExtractPayload binds SevenZip and SevenZipSetOwnerWindowEx from.
OutsideLibrary& ArchiverLibrary();
// Writes SZ.DLL into a new protected folder and points ArchiverLibrary at it; false when
// that could not be done with the exact bytes.
bool WriteArchiverLibrary();
// Unloads the library and deletes SZ.DLL and its folder.
void RemoveArchiverLibrary();
// Where SZ.DLL lies while an install runs; empty before and after.
const std::string& ArchiverLibraryPath();
