// "127.x.y.z:port" texts, as the automation variable gives the tests' address. Portable.
#pragma once
#include <string>

struct LoopbackAddress {
    std::string host;  // dotted IPv4, first part 127
    int port = 0;      // 1 to 65535
};

// False for anything but a dotted IPv4 loopback address with a port: names, other
// networks, missing or out-of-range parts, trailing characters.
bool ParseLoopbackAddress(const std::string& text, LoopbackAddress* address);
