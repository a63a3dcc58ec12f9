// The program's own padding of cipher input (the cipher library's is off). Portable.
//
// kind 1: none; 2: zeros (a whole block when already aligned), removed as every trailing
// zero; 3: zeros then the count (ANSI X9.23); 4: random bytes then the count (ISO 10126),
// not removed; 5 and 7: the count repeated (PKCS #7); any other kind: none.
#pragma once
#include "bytes.h"

Bytes PadBlock(const Bytes& data, int block_size, int kind);
// Zeros up to the next multiple of the block size (none when aligned or block size 0).
Bytes PadKey(const Bytes& key, int block_size);
// A count byte larger than the data gives empty bytes.
Bytes UnpadBlock(const Bytes& data, int kind);
