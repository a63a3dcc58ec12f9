/*
 * Parses the leading number by hand into a double and narrows it to float at the end. For "
 * -2.5.1" it skips the blank, takes the sign, reads 2, then .5 with scale 0.1, and stops at the
 * second dot, giving -2.5.
 */
#include "version_number.h"

#include <cctype>

float LeadingVersionNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0, scale = 1;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            if (point) {
                scale /= 10;
                value += (c - '0') * scale;
            } else {
                value = value * 10 + (c - '0');
            }
        } else {
            break;
        }
    }
    return static_cast<float>(negative ? -value : value);
}
