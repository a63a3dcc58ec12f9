// Standard Base64 (RFC 4648 alphabet, "=" padding), as Basic credentials carry it. Portable.
#pragma once
#include <string>

#include "bytes.h"

std::string Base64Encode(const Bytes& bytes);
