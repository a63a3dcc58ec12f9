// Byte arrays as the helpers pass them: response bodies, decoded payloads, digests.
#pragma once
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
