// The fields of the page's "download" and "play" queries, read with care: the page is
// outside input. Portable.
#pragma once
#include <cstdint>
#include <string>

// The leading decimal digits as a 64-bit count, held at the largest value when they
// run beyond it; 0 when the text does not begin with a digit.
int64_t ReadSizeField(const std::string& text);
// A field that can go on the player's command line as one argument of "||"-joined
// fields: no white space or control character, no double quote and no "||".
bool IsPlainPlayerField(const std::string& text);
// An http or https address (scheme in any letter case) with something after "//".
bool IsWebAddress(const std::string& text);
