/*
 * These tests check how a broker URL is split into TLS flag, host and port, and which station
 * names are accepted. A bad URL throws UsageError, while a bad station name just gives false.
 */
#include "KxsysError.h"
#include "lab/session/BrokerUrl.h"
#include "lab/codec/StationName.h"

#include <gtest/gtest.h>

namespace kxsys::lab {
namespace {

// Without a port the scheme decides: 1883 for mqtt, 8883 for mqtts. Brackets around an IPv6
// address are not part of the host.
TEST(BrokerUrl, ReadsSchemeHostAndPortWithTheSchemesDefaultPorts) {
    struct Case {
        const char *url;
        bool tls;
        const char *host;
        uint16_t port;
    };
    const Case cases[] = {
        {"mqtt://broker.lab", false, "broker.lab", 1883},   {"mqtts://broker.lab", true, "broker.lab", 8883},
        {"mqtt://127.0.0.1:18830", false, "127.0.0.1", 18830}, {"mqtts://[::1]:9", true, "::1", 9},
        {"mqtt://host-1_a/", false, "host-1_a", 1883},
    };
    for (const Case &c : cases) {
        const BrokerUrl url = parseBrokerUrl(c.url);
        EXPECT_EQ(url.tls, c.tls) << c.url;
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
    }
    // text() puts the brackets back and spells out the default port.
    EXPECT_EQ(parseBrokerUrl("mqtts://[::1]").text(), "mqtts://[::1]:8883");
}

TEST(BrokerUrl, RefusesWhatIsNotOneNamingTheUrl) {
    // Ports 0 and 65536 lie just outside the range, and "12ab" must not be read as 12.
    for (const char *url : {"http://broker", "broker:1883", "mqtt://", "mqtt://:1883", "mqtt://host:0", "mqtt://host:65536",
                            "mqtt://host:12ab", "mqtt://ho st", "mqtt://[::1", "mqtt://[::1]x", "mqtt://user@host"}) {
        try {
            parseBrokerUrl(url);
            ADD_FAILURE() << url;
        } catch (const UsageError &error) {
            EXPECT_NE(std::string(error.what()).find(url), std::string::npos) << error.what();
        }
    }
}

TEST(StationName, IsOneTopicLevelOfLettersDigitsDotsUnderscoresAndDashes) {
    for (const char *name : {"alpha", "lab-07.bench_2", "A"})
        EXPECT_TRUE(isStationName(name)) << name;
    // In MQTT a slash separates topic levels, while + and # are wildcards.
    for (const char *name : {"", "a/b", "a+", "#", "a b", "st\xC3\xA4tion", "$SYS"})
        EXPECT_FALSE(isStationName(name)) << name;
    EXPECT_FALSE(isStationName(std::string(129, 'a')));
}

} // namespace
} // namespace kxsys::lab
