// What the browser shows in place of a page that could not be loaded.
#pragma once
#include <string>

#include "page_load.h"

namespace aquarius {

// The notice for a load that failed or was answered with an HTTP error status, giving the
// reason and that a refresh tries again; empty for a page that loaded.
std::wstring LoadFailureNotice(const pageload::PageResponse& page);

}  // namespace aquarius
