// A build without the page refuses --serve by saying so.
#include "KxsysError.h"
#include "lab/page/PageOutletKind.h"

#include <gtest/gtest.h>

using namespace kxsys;

TEST(PageUnavailable, ServeIsRefusedByName) {
    Invocation invocation;
    // With no --serve given, even this build accepts the options and answers with an empty result;
    // only asking for the page is an error.
    EXPECT_FALSE(lab::pageOutlet.parse(invocation));
    invocation.given["--serve"].push_back("8080");
    try {
        (void)lab::pageOutlet.parse(invocation);
        ADD_FAILURE() << "accepted";
    } catch (const UsageError &error) {
        EXPECT_STREQ(error.what(), "--serve: the lab's page is not in this build");
    }
}
