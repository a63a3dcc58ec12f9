// The fields of the page's "download" and "play" queries and the addresses the web service
// sends, read with care: both are outside input. Portable.
#pragma once
#include <cstdint>
#include <string>

// The leading decimal digits as a 64-bit count, held at the largest value when they
// run beyond it; 0 when the text does not begin with a digit.
int64_t ReadSizeField(const std::string& text);
// A text that reaches a command line as one argument: no white space or control
// character and no double quote.
bool IsOneArgument(const std::string& text);
// An http or https address (scheme in any letter case) with something after "//".
bool IsWebAddress(const std::string& text);
// A web address that reaches the browser's command line as one argument, when the shell
// opens it.
bool IsBrowserAddress(const std::string& text);
