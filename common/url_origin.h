// Whether two addresses belong to the same web origin. Portable.
#pragma once
#include <string>

// True when both are absolute http or https addresses with the same scheme, host and
// port, letters compared in either case and the scheme's default port filled in. A
// user part ("name@") is not the host; path, query and fragment do not count. Anything
// that is not such an address (the empty text included) matches nothing.
bool IsSameOrigin(const std::string& url, const std::string& other);
