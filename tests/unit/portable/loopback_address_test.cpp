/*
 * Checks ParseLoopbackAddress against a table where each AddressCase gives an input text, whether
 * it must be accepted and, for accepted rows, the host and port that must come back. Host and port
 * are compared only after a successful parse, so the empty host and zero port in rejected rows are
 * never read.
 */
#include "loopback_address.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* text;
    bool accepted;
    const char* host;
    int port;
};

TEST(ParseLoopbackAddress, AcceptsOnlyLoopbackIpv4WithAPort) {
    const AddressCase cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"127.1.2.3:1", true, "127.1.2.3", 1},
        {"127.000.0.01:65535", true, "127.0.0.1", 65535},
        {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:123456", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"127.0.0:80", false, "", 0},
        {"127.0.0.256:80", false, "", 0},
        {"10.0.0.1:80", false, "", 0},
        {"0127.0.0.1:80", false, "", 0},
        {"localhost:80", false, "", 0},
        {"[::1]:80", false, "", 0},
        {" 127.0.0.1:80", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        LoopbackAddress address;
        EXPECT_EQ(ParseLoopbackAddress(c.text, &address), c.accepted) << c.text;
        if (!c.accepted) continue;
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
    }
}

}  // namespace
