// The player's one command-line argument: title, address and cookie joined by "||". The
// player finds its fields as runs without white space between two "||", so each field is
// carried with every byte that could end or split a run written as %XX, and the player
// turns them back. Portable.
#pragma once
#include <string>

// Bytes up to 0x20, 0x7F, '"', '%' and '|' as "%" and two upper-case hex digits; every
// other byte (GBK characters included) as it is.
std::string EscapePlayerField(const std::string& text);
// Every "%" followed by two hex digits (either case) as the byte they give; any other
// "%" stays as it is.
std::string UnescapePlayerField(const std::string& text);
// The three fields, each escaped, joined by "||".
std::string PlayerArgument(const std::string& title, const std::string& url, const std::string& cookie);
