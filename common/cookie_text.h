// Cookie texts: items "name=value" separated by "; ". Names compare exactly. Portable.
#pragma once
#include <string>
#include <vector>

// The value of `key`, with every space of the cookie text removed first; a value that
// holds "=" gives only the part before it. Empty when absent or without "=".
std::string GetCookieValue(const std::string& cookies, const std::string& key);
// The text before the first "=", trimmed (the whole item, trimmed, without "=").
std::string CookieItemName(const std::string& item);
bool HasCookieItem(const std::vector<std::string>& list, const std::string& name);
// Every "Cookie:" label (in any case) removed, when there is one; blanks stay.
std::string RemoveCookieLabels(const std::string& cookies);
// The cookie items of the response's "Set-Cookie" lines (that name exactly), joined
// by "; "; attributes after the first ";" are dropped.
std::string ResponseCookies(const std::string& response_headers);
// The new items first, then the old ones whose names the new ones lack; items set to
// "deleted" and exact duplicates dropped. The result is also left in `old_cookies`.
std::string MergeCookies(std::string& old_cookies, const std::string& new_cookies);
