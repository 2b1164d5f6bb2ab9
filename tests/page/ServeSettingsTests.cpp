// --serve's address and the rule that a page off loopback is protected or declared open.
#include "lab/page/ServeSettings.h"

#include <gtest/gtest.h>

using namespace kxsys::lab::page;

TEST(ServeAddress, ReadsPortAndAddressForms) {
    struct Case {
        const char *text;
        const char *host; // nullptr: refused
        int port;
    };
    // A bare port gets the loopback host, and brackets are stripped from an IPv6 address. Ports
    // run from 1 to 65535, with both ends tried and 0 and 65536 refused. An empty host or port, a
    // space in the host, trailing letters and a missing colon after the bracket are refused as
    // well.
    const Case cases[] = {
        {"8080", "127.0.0.1", 8080},        {"0.0.0.0:80", "0.0.0.0", 80},   {"[::1]:9000", "::1", 9000},
        {"lab.example:65535", "lab.example", 65535}, {"localhost:1", "localhost", 1},
        {"0", nullptr, 0},                  {"65536", nullptr, 0},           {"", nullptr, 0},
        {"host:", nullptr, 0},              {":8080", nullptr, 0},           {"[::1]8080", nullptr, 0},
        {"a b:80", nullptr, 0},             {"80x", nullptr, 0},             {"[]:80", nullptr, 0},
    };
    for (const Case &c : cases) {
        const auto address = parseServeAddress(c.text);
        if (!c.host) {
            EXPECT_FALSE(address) << c.text;
            continue;
        }
        // Stops the test here, since the lines below dereference the result.
        ASSERT_TRUE(address) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
}

TEST(ServeAddress, KnowsLoopback) {
    // The whole 127 block counts as loopback, not just its first address.
    for (const char *host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char *host : {"0.0.0.0", "::", "10.0.0.7", "lab.example", "128.0.0.1", "localhost.evil"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}

TEST(ServeSettings, OffLoopbackNeedsPasswordOverTlsOrOpen) {
    struct Case {
        const char *host;
        bool password, tls, open;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1", false, false, false, true}, // loopback: as it is
        {"127.0.0.1", true, false, false, true},  // a password over loopback's plain HTTP
        {"0.0.0.0", false, false, false, false},  // reachable, unprotected, not declared open
        {"0.0.0.0", true, false, false, false},   // a password in plain text over the network
        {"0.0.0.0", true, true, false, true},
        {"0.0.0.0", false, false, true, true},
        {"0.0.0.0", false, true, true, true},
        {"0.0.0.0", true, true, true, false},     // open and a password contradict each other
    };
    for (const Case &c : cases) {
        ServeSettings settings;
        // The port is the same in each case, because the rule depends on the host and the
        // protection alone.
        settings.address = {c.host, 8080};
        if (c.password) settings.passwordFile = "pw";
        if (c.tls) {
            settings.certFile = "c.pem";
            settings.keyFile = "k.pem";
        }
        settings.open = c.open;
        const auto fault = serveSettingsFault(settings);
        // An empty result means the settings are allowed. On a mismatch the message shows the host
        // followed by the three flags as 0 or 1, then the fault's text if there is one.
        EXPECT_EQ(!fault, c.allowed) << c.host << c.password << c.tls << c.open << (fault ? *fault : "");
        if (fault) {
            EXPECT_EQ(fault->find('\n'), std::string::npos) << "one line";
        }
    }
    // Only the certificate is set, so the fault has to come from the incomplete pair.
    ServeSettings half;
    half.certFile = "c.pem";
    EXPECT_TRUE(serveSettingsFault(half)) << "a certificate without its key";
}
