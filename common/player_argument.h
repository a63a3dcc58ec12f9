// The player's one command-line argument: title, address and cookie joined by "||". The
// player finds its fields as runs without white space between two "||", so each field is
// carried with every byte that could end or split a run, and every byte from 0x80 up, written
// as %XX: the argument is ASCII, so it comes through any code-page conversion on the way.
// The player turns them back. Portable.
#pragma once
#include <string>

// Bytes up to 0x20, from 0x7F up (GBK characters included), '"', '%' and '|' as "%" and two
// upper-case hex digits; every other byte as it is.
std::string EscapePlayerField(const std::string& text);
// Every "%" followed by two hex digits (either case) as the byte they give; any other
// "%" stays as it is.
std::string UnescapePlayerField(const std::string& text);
// The three fields, each escaped, joined by "||".
std::string PlayerArgument(const std::string& title, const std::string& url, const std::string& cookie);
