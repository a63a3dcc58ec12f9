// Byte counts as short texts: 1023B, 1.0KB, 1024.0KB, 1.5GB. Portable.
#pragma once
#include <cstdint>
#include <string>

// Below 1024 (negative counts too) the count and "B"; KB to TB with one decimal,
// halves away from zero; the empty text from 2^50 up.
std::string SizeText(int64_t bytes);
