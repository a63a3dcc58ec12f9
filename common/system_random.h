// Bytes from the operating system's cryptographic generator. Portable interface; one
// implementation per platform.
#pragma once
#include <cstddef>

// False when the generator fails; `out` is then not to be used.
bool FillSystemRandom(unsigned char* out, size_t count);
