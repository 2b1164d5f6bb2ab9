// kxsys history end to end in process: the forms, the exit statuses, hostile texts, on both
// databases.
#include "FakeLab.h"
#include "TestDatabase.h"

#include "cli/RunKxsys.h"
#include "lab/record/HistoryTime.h"
#include "lab/record/Recorder.h"
#include "report/JsonOutput.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kxsys::lab::record {
namespace {

using testing::Dialect;
using testing::FakeLab;
using testing::labDevice;
using namespace std::chrono_literals;

struct Ran {
    int status;
    std::string out, err;
};

Ran kxsys(std::vector<std::string> arguments) {
    std::ostringstream out, err;
    const int status = runKxsys(arguments, out, err);
    return {status, out.str(), err.str()};
}

class HistoryCommandTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override {
        db = testing::makeTestDatabase(GetParam());
        RecordOptions options;
        options.database = db->spec();
        options.commitInterval = 50ms;
        Recorder rec(options, "zuvornsys", [](const std::string &) {});
        FakeLab lab(rec);
        lab.online("bench-07", "2026-12-22T08:00:00Z", false);
        lab.whole();
        LabDevice hostile = labDevice("00001a2b", "01A2B3C4", "3/0/0");
        hostile.line[3] = "=cmd|' /C calc'!A0 \x1b[2J\n"; // product
        lab.put("bench-07", hostile, "2026-12-22T09:00:00Z");
        lab.put("bench-07", labDevice("00001a2b", "01A2B3C4", "5/0/1"), "2026-12-22T10:00:00Z");
        lab.put("bench-07", labDevice("00001a2c", "01A2B3C5", "6/0/0"), "2026-12-22T10:30:00Z");
        lab.remove("bench-07", "00001a2c", "2026-12-22T11:00:00Z");
        ASSERT_TRUE(rec.flush(10s));
    }
    std::unique_ptr<testing::TestDatabase> db;
};

TEST_P(HistoryCommandTest, ADevicesHistoryInEachForm) {
    const Ran table = kxsys({"history", "--db", db->spec(), "--serial", "01A2B3C4"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("bench-07  00001a2b  2026-12-22T10:00:00Z  told   present"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("kTagLocationText  3/0/0   5/0/1"), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
    EXPECT_NE(table.out.find("\\x1b[2J\\x0a"), std::string::npos) << table.out;

    const Ran json = kxsys({"history", "--db", db->spec(), "--serial", "01A2B3C4", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json parsed = Json::parse(json.out);
    EXPECT_EQ(parsed["device"], (Json{{"serial", "01A2B3C4"}, {"item", "00001a2b"}}));
    EXPECT_EQ(parsed["intervals"][1]["line"]["product"], "=cmd|' /C calc'!A0 \x1b[2J\n");
    EXPECT_EQ(parsed["differences"][0]["older"], 1);

    const Ran csv = kxsys({"history", "--db", db->spec(), "--item", "00001a2b", "--station", "bench-07", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // Quoted, never a formula, and no control reaches the spreadsheet but the line feed it keeps.
    EXPECT_NE(csv.out.find(",\"'=cmd|' /C calc'!A0 \\x1b[2J\n\","), std::string::npos) << csv.out;
    EXPECT_EQ(csv.out.find('\x1b'), std::string::npos);
}

TEST_P(HistoryCommandTest, TheOtherQueriesAndWhere) {
    const Ran at = kxsys({"history", "--db", db->spec(), "--station", "bench-07", "--at", "2026-12-22T10:45:00Z"});
    ASSERT_EQ(at.status, 0) << at.err;
    EXPECT_NE(at.out.find("online since 2026-12-22T08:00:00Z (told)"), std::string::npos) << at.out;
    EXPECT_NE(at.out.find("00001a2c"), std::string::npos);

    const Ran window = kxsys({"history", "--db", db->spec(), "--since", "2026-12-22T10:00:00Z", "--until",
                              "2026-12-22T11:00:00Z", "--json"});
    ASSERT_EQ(window.status, 0) << window.err;
    const Json events = Json::parse(window.out);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["event"], "removal");
    EXPECT_EQ(events[3]["event"], "removal");
    EXPECT_EQ(events[3]["item"], "00001a2c");

    const Ran gone = kxsys({"history", "--db", db->spec(), "--gone", "--csv"});
    ASSERT_EQ(gone.status, 0) << gone.err;
    EXPECT_NE(gone.out.find("01A2B3C5"), std::string::npos);
    EXPECT_EQ(gone.out.find("01A2B3C4"), std::string::npos);

    const Ran where = kxsys({"history", "--db", db->spec(), "--where", "location=5/0/1", "--json"});
    ASSERT_EQ(where.status, 0) << where.err;
    EXPECT_EQ(Json::parse(where.out).size(), 1u);
    EXPECT_EQ(kxsys({"history", "--db", db->spec(), "--where", "state=online"}).status, 0);
    EXPECT_EQ(kxsys({"history", "--db", db->spec(), "--where", "state=offline"}).status, 1);
}

TEST_P(HistoryCommandTest, NothingMatchingIsExitOneAndAWrongLineIsTwo) {
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"--serial", "NO-SUCH"}, 1},
        {{"--station", "bench-07", "--at", "2020-01-01"}, 1},
        {{"--since", "-1m"}, 1},
        {{"--where", "station=bench-99"}, 1},
        {{"--since", "yesterday"}, 2},
        {{"--item", "00001a2b"}, 2},
        {{"--serial", "x", "--gone"}, 2},
        {{"--at", "-1d"}, 2},
        {{"--json", "--csv"}, 2},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments{"history", "--db", db->spec()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Ran run = kxsys(arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << "\n" << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(run.err.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, HistoryCommandTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres),
                         [](const ::testing::TestParamInfo<Dialect> &info) {
                             return info.param == Dialect::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST(HistoryCommandDatabaseTest, AMissingOrForeignFileIsOneLineAndExitOne) {
    const std::string folder = testing::testFolder();
    for (const std::string &path : {folder + "/none.db", std::string("/etc/hostname")}) {
        const Ran run = kxsys({"history", "--db", path});
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    const Ran secret = kxsys({"history", "--db", "postgresql://u:hunter2@127.0.0.1/x"});
    EXPECT_EQ(secret.status, 2);
    EXPECT_NE(secret.err.find("holds a password"), std::string::npos);
}

} // namespace
} // namespace kxsys::lab::record
