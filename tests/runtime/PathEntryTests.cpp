// Which PATH entries the runtime library is looked for in: absolute folders only, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/RuntimeLibrarySearch.h"
#include "support/WideText.h"

namespace {

using zu::runtime::forEachAbsolutePathEntry;
using zu::runtime::isAbsoluteDirectory;

struct EntryCase {
    const char *entry;
    bool absolute;
};

#ifdef _WIN32
// A drive letter alone is not enough: "C:bin" depends on that drive's current directory and "\bin"
// on the current drive. Quotes are not stripped, so a quoted absolute path counts as not absolute.
const EntryCase kEntries[] = {
    {"C:\\Program Files\\Vorn", true}, {"d:/tools", true},  {"\\\\server\\share\\bin", true},
    {"C:", false},                     {"C:bin", false},    {"\\bin", false},
    {"bin", false},                    {".", false},        {"..\\bin", false},
    {"", false},                       {"\"C:\\x\"", false},
};
#else
const EntryCase kEntries[] = {
    {"/usr/lib", true}, {"/", true}, {"lib", false}, {".", false}, {"./lib", false}, {"../lib", false}, {"", false},
};
#endif

TEST(PathEntries, OnlyAbsoluteFoldersCount) {
    for (const EntryCase &c : kEntries)
        EXPECT_EQ(isAbsoluteDirectory(wide(c.entry)), c.absolute) << '"' << c.entry << '"';
}

// Puts a separator before each entry but the first. A flag tracks this rather than path.empty(),
// because a leading empty entry leaves the path empty yet still needs its separator: "" and "a"
// must give the separator followed by "a".
WideText joined(std::initializer_list<const char *> entries) {
    WideText path;
    bool first = true;
    for (const char *entry : entries) {
        if (!first)
            path += zu::runtime::kPathListSeparator;
        first = false;
        path += wide(entry);
    }
    return path;
}

#ifdef _WIN32
constexpr const char *kFirst = "C:\\one", *kSecond = "D:\\two";
#else
constexpr const char *kFirst = "/one", *kSecond = "/two";
#endif

TEST(PathEntries, AbsoluteEntriesAreTriedInOrderUntilOneAnswers) {
    std::vector<WideText> tried;
    // Empty and relative entries stand before, between and after the two absolute ones, so
    // skipping is tried in each position.
    const WideText path = joined({"", "relative", kFirst, ".", "", kSecond, ""});
    // Answering false keeps the search going, so both absolute entries are seen and the overall
    // result is false.
    EXPECT_FALSE(forEachAbsolutePathEntry(path, [&](zu::runtime::WidePath entry) {
        tried.emplace_back(entry);
        return false;
    }));
    EXPECT_EQ(tried, (std::vector<WideText>{wide(kFirst), wide(kSecond)}));

    // Both passes append to the same vector. Here the first answer is true, which must end the
    // search before kSecond is offered.
    tried.clear();
    EXPECT_TRUE(forEachAbsolutePathEntry(path, [&](zu::runtime::WidePath entry) {
        tried.emplace_back(entry);
        return true;
    }));
    EXPECT_EQ(tried, std::vector<WideText>{wide(kFirst)});
}

} // namespace
