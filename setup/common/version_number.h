// The leading decimal number of a version text, as the installer compares versions:
// leading blanks skipped, an optional sign, digits with at most one decimal point, up to the
// first other character; 0 when there is none. "3.0.1" reads 3.0, "abc" 0. Portable.
#pragma once
#include <string>

float LeadingVersionNumber(const std::string& text);
