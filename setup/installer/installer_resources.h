// The bytes the installer carries in its resources: its pictures and the archiver library.
#pragma once
#include "bytes.h"

// The RCDATA resource of that name; empty when missing.
Bytes LoadInstallerResource(const char* name);
