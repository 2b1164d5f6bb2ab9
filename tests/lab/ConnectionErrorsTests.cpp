/*
 * Pins down the hint that failureWithHint appends to a refused login, chosen by whether the
 * BrokerAccess holds a user name and a password file. Each test fills its own BrokerAccess and
 * passes the failure text in as a literal, then inspects the returned string.
 */
#include "lab/session/ConnectionErrors.h"

#include <gtest/gtest.h>

namespace kxsys::lab {
namespace {

// A refused login says what was missing: the user, the password, or neither (then the user named).
TEST(ConnectionErrors, ARefusedLoginHintsAtWhatTheCommandLineLacked) {
    struct Case {
        const char *username;
        const char *passwordFile;
        const char *failure;
        const char *hint;
    };
    const Case cases[] = {
        {"", "", "the broker refused the connection: Not authorized", " (no --username was given)"},
        {"viewer", "", "the broker refused the connection: Connection Refused: bad user name or password.",
         " (for the user 'viewer' without a password: --password-file gives one)"},
        {"viewer", "pw.txt", "the broker refused the connection: Not authorized", " (for the user 'viewer')"},
    };
    for (const Case &c : cases) {
        BrokerAccess access;
        access.url = parseBrokerUrl("mqtt://127.0.0.1:1883");
        access.username = c.username;
        access.passwordFile = c.passwordFile;
        // The failure must come back unchanged with the hint directly behind it, so the leading
        // space belongs to the hint.
        EXPECT_EQ(failureWithHint(access, c.failure, true), std::string(c.failure) + c.hint) << c.username;
    }
}

TEST(ConnectionErrors, AUserNameOfTheCommandLineIsEscapedInTheHint) {
    BrokerAccess access;
    access.url = parseBrokerUrl("mqtt://127.0.0.1:1883");
    access.username = "ev\x1b[2Jil";
    const std::string text = failureWithHint(access, "the broker refused the connection: Not authorized", true);
    // Only the raw ESC byte is ruled out here; the next check proves the hint was still written.
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_NE(text.find("without a password"), std::string::npos) << text;
}

} // namespace
} // namespace kxsys::lab
