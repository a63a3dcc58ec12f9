/*
 * Copies a named RCDATA resource out of the installer's own module into a byte buffer, or returns
 * an empty buffer when finding, loading or locking it fails.
 */
#include "installer_resources.h"

#include <windows.h>

Bytes LoadInstallerResource(const char* name) {
    HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!found) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* bytes = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes) return {};
    return Bytes(bytes, bytes + SizeofResource(nullptr, found));
}
