// The page's options as `kxsys lab` reads them.
#include "KxsysError.h"
#include "lab/page/PageOptions.h"

#include <gtest/gtest.h>

using namespace kxsys;
using namespace kxsys::lab::page;

namespace {

// Builds the options as the command line would leave them: values are appended, so a name listed
// twice holds two values, and an option that takes none is given an empty string.
Invocation given(std::initializer_list<std::pair<const char *, const char *>> options) {
    Invocation invocation;
    for (const auto &[name, value] : options)
        invocation.given[name].push_back(value);
    return invocation;
}

} // namespace

TEST(PageOptions, ReadsServeAndItsProtection) {
    // Without --serve the result is empty and nothing is thrown: the page is simply not asked for.
    EXPECT_FALSE(serveSettings(given({})));
    // A port alone means loopback, which needs no password, certificate or declaration.
    const auto loopback = serveSettings(given({{"--serve", "8080"}}));
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->address.host, "127.0.0.1");
    EXPECT_EQ(loopback->address.port, 8080);
    const auto tls = serveSettings(given({{"--serve", "0.0.0.0:8443"}, {"--serve-password-file", "pw"},
                                          {"--serve-cert", "c.pem"}, {"--serve-key", "k.pem"}}));
    ASSERT_TRUE(tls);
    EXPECT_EQ(tls->passwordFile, "pw");
    EXPECT_TRUE(serveSettings(given({{"--serve", "0.0.0.0:80"}, {"--serve-open", ""}}))->open);
}

TEST(PageOptions, RefusesWithOneLine) {
    const std::vector<Invocation> wrong = {
        given({{"--serve", "0.0.0.0:8080"}}),                                   // unprotected off loopback
        given({{"--serve", "0.0.0.0:8080"}, {"--serve-password-file", "pw"}}),  // password without TLS
        given({{"--serve", "http://x"}}),
        given({{"--serve-open", ""}}),                                          // without --serve
    };
    for (const Invocation &invocation : wrong) {
        // The failure recorded after the call is reached only if nothing was thrown. An exception
        // of another type isn't caught here and fails the test too.
        try {
            (void)serveSettings(invocation);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError &error) {
            // The message must fit one line, and the error must name the lab command it belongs
            // to.
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
            EXPECT_EQ(error.command(), "lab");
        }
    }
}
