// Random nonces for the relay's key material and the random padding kind. Portable.
#pragma once
#include "bytes.h"

// `count` bytes, each uniform over 1..255 (never 0), from the system's cryptographic
// generator: the relay derives its key and IV from them, so they must not be guessable.
// Empty when the generator fails or count is not positive.
Bytes MakeNonce(int count);
