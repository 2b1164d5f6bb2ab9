// The README's history section, checked: its lab recorded, each `$ kxsys history` block's output
// compared with what the command prints, and each SQL example run on both databases.
#include "FakeLab.h"
#include "TestDatabase.h"

#include "cli/RunKxsys.h"
#include "lab/record/Recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kxsys::lab::record {
namespace {

using testing::Dialect;
using testing::FakeLab;
using namespace std::chrono_literals;

struct Block {
    std::string language, text;
};

// The fenced blocks of the README's history section.
std::vector<Block> historyBlocks() {
    std::ifstream file(KXSYS_README);
    std::stringstream all;
    all << file.rdbuf();
    const std::string readme = all.str();
    const size_t start = readme.find("### The lab's history");
    const size_t end = readme.find("\n### ", start + 1);
    std::istringstream section(readme.substr(start, end - start));
    std::vector<Block> blocks;
    std::string line;
    bool inside = false;
    while (std::getline(section, line)) {
        if (line.rfind("```", 0) == 0) {
            if (!inside)
                blocks.push_back({line.substr(3), ""});
            inside = !inside;
        } else if (inside) {
            blocks.back().text += line + "\n";
        }
    }
    return blocks;
}

LabDevice device(const std::string &item, const std::string &bus, const std::string &product,
                 const std::string &productId, const std::string &serial, const std::string &location,
                 const std::string &since = "") {
    LabDevice d;
    d.item = item;
    d.line = {item, bus, "Varnholt (0x1D7A)", product + " (" + productId + ")", serial, location, "0x1D7A", "Varnholt",
              productId, product};
    d.since = since;
    d.properties = "{\"kTagVendorId\":7546,\"kTagVendorName\":\"Varnholt\",\"kTagProductName\":\"" + product +
                   "\",\"kTagSerialNumber\":\"" + serial + "\",\"kTagLocationText\":\"" + location + "\"}";
    return d;
}

// The README's three stations and a day of their changes, every time told by the stations.
void recordTheReadmeLab(const std::string &spec) {
    RecordOptions options;
    options.database = spec;
    options.commitInterval = 50ms;
    Recorder rec(options, "zuvornsys", [](const std::string &) {});
    FakeLab lab(rec);
    const LabDevice pci = device("00001a2b", "pci", "PCI-7155 Multifunction I/O", "0x7155", "01A2B3C4", "4/0/0",
                                 "2026-12-21T09:00:00Z");
    lab.online("bench-07", "2026-12-21T08:00:00Z", false);
    lab.online("bench-12", "2026-12-21T08:30:00Z", false);
    lab.online("bench-19", "2026-12-22T09:30:00Z", false);
    lab.put("bench-07", device("00002c40", "pci", "PXD-7370 Digitizer", "0x7370", "0000000100ABCDEF", "5/0/1",
                               "2026-12-21T08:00:05Z"), "", false);
    lab.put("bench-12", pci, "", false);
    lab.whole();
    lab.put("bench-19", device("00003e01", "usb", "USB-5521 Counter", "0x5521", "USB-5521-0042", "0x00140000"),
            "2026-12-22T09:35:00Z");
    lab.remove("bench-12", "00001a2b", "2026-12-22T10:15:00Z");
    lab.put("bench-12", device("00001a2c", "pci", "PCI-7155 Multifunction I/O", "0x7155", "01A2B3C5", "4/0/0"),
            "2026-12-22T10:20:00Z");
    lab.put("bench-07", device("00001a2b", "pci", "PCI-7155 Multifunction I/O", "0x7155", "01A2B3C4", "3/0/0"),
            "2026-12-22T10:40:00Z");
    lab.remove("bench-19", "00003e01", "2026-12-22T11:05:00Z");
    lab.offline("bench-12", "2026-12-22T12:00:00Z");
    ASSERT_TRUE(rec.flush(10s));
}

class ReadmeExamplesTest : public ::testing::TestWithParam<Dialect> {};

TEST_P(ReadmeExamplesTest, TheHistoryQueriesPrintWhatTheReadmeShows) {
    const auto db = testing::makeTestDatabase(GetParam());
    recordTheReadmeLab(db->spec());
    int commands = 0;
    for (const Block &block : historyBlocks()) {
        if (block.text.rfind("$ kxsys history", 0) != 0)
            continue;
        ++commands;
        const size_t endOfCommand = block.text.find('\n');
        std::istringstream words(block.text.substr(2, endOfCommand - 2));
        std::vector<std::string> arguments;
        for (std::string word; words >> word;)
            arguments.push_back(word == "history.db" ? db->spec() : word);
        arguments.erase(arguments.begin()); // "kxsys"
        std::ostringstream out, err;
        EXPECT_EQ(runKxsys(arguments, out, err), 0) << block.text << err.str();
        EXPECT_EQ(out.str(), block.text.substr(endOfCommand + 1)) << block.text.substr(0, endOfCommand);
    }
    EXPECT_EQ(commands, 4);
}

TEST_P(ReadmeExamplesTest, TheSqlExamplesRunOnTheSchema) {
    const auto db = testing::makeTestDatabase(GetParam());
    recordTheReadmeLab(db->spec());
    int examples = 0;
    for (const Block &block : historyBlocks()) {
        if (block.language != "sql")
            continue;
        ++examples;
        EXPECT_NE(db->sql(block.text), "") << block.text;
    }
    EXPECT_EQ(examples, 4);
    EXPECT_EQ(db->sql("SELECT station FROM history_presence WHERE serial = '01A2B3C4' ORDER BY arrived DESC"),
              "bench-07\nbench-12\n");
    EXPECT_EQ(db->sql("SELECT station, since FROM history_station_now WHERE state = 'offline'"),
              "bench-12|2026-12-22T12:00:00Z\n");
}

INSTANTIATE_TEST_SUITE_P(Dialects, ReadmeExamplesTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres),
                         [](const ::testing::TestParamInfo<Dialect> &info) {
                             return info.param == Dialect::Sqlite ? "Sqlite" : "Postgres";
                         });

} // namespace
} // namespace kxsys::lab::record
