// The page's copy of the lab, its JSON, its numbered events and the bound on a stream that falls
// behind, driven as the lab model drives an outlet.
#include "lab/page/JsonText.h"
#include "lab/page/PageFeed.h"
#include "lab/page/PageOutlet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kxsys::lab;
using namespace kxsys::lab::page;
using nlohmann::json;

namespace {

// Holds the lab in two plain members that a test edits directly. Nothing here tells the outlet of
// an edit: each test calls whole or changed afterwards, and the feed shows the edit only then.
class Lab final : public LabModel {
public:
    const std::string &root() const override { return root_; }
    const std::map<std::string, LabStation> &stations() const override { return stations_; }

    // Creates the station and the device, or overwrites both in place when the keys are already
    // there, so a second call with the same item replaces its properties rather than adding a
    // device. The station's state goes back to Online, but its lost flag is left as it was.
    LabDevice &add(const std::string &station, const std::string &item, const std::string &serial) {
        LabStation &s = stations_[station];
        s.name = station;
        s.state = StationState::Online;
        s.since = "2027-01-01T00:00:00Z";
        LabDevice &d = s.devices[item];
        d.item = item;
        // The order is that of the ten device columns: the serial comes fifth, which is why the
        // page finds it at index 4 of a device's array.
        d.line = {item, "pci", "Varnholt (0x1D7A)", "PCI-7155 (0x7155)", serial, "3/0/0", "0x1D7A", "Varnholt", "0x7155", "PCI-7155"};
        d.since = "2027-01-01T00:00:01Z";
        // The serial is pasted in without escaping, so it must hold no quote or backslash if the
        // properties are to stay valid JSON.
        d.properties = R"({"kTagSerialNumber":")" + serial + "\"}";
        return d;
    }

    std::string root_ = "zuvornsys";
    std::map<std::string, LabStation> stations_;
};

// Takes what is queued without waiting. The status of take is dropped, so a test that must tell a
// quiet stream from an ended one calls take itself.
std::string drain(EventStream &stream) {
    std::string batch;
    stream.take(batch, std::chrono::milliseconds(0));
    return batch;
}

} // namespace

TEST(JsonText, BoundsUntrustedBytes) {
    EXPECT_EQ(jsonString("a\"b\\c\n"), R"("a\"b\\c\n")");
    // With the angle brackets and the ampersand written as escapes, a string placed inside a
    // script element can't close it, and a JSON parser still reads the same text.
    EXPECT_EQ(jsonString("</script><img>&"), R"("\u003c/script\u003e\u003cimg\u003e\u0026")");
    EXPECT_EQ(jsonString(std::string("x\x01y", 3)), R"("x\u0001y")");
    EXPECT_EQ(jsonString("\xC3\xA9"), "\"\xC3\xA9\"");                  // é stays
    // No UTF-8, a surrogate, a sequence cut short: U+FFFD for each byte, as the JSON library writes it.
    const std::string replacement = "\xEF\xBF\xBD";
    // FF can start no sequence and C3 lacks its continuation byte, since a plain parenthesis
    // follows: two replacements, with the parenthesis kept. ED A0 80 would be the surrogate
    // U+D800, so its three bytes give three more.
    EXPECT_EQ(json::parse(jsonString("\xFF\xC3(\xED\xA0\x80")).get<std::string>(),
              replacement + replacement + "(" + replacement + replacement + replacement);
    // The first three bytes of a four-byte sequence: three replacements, not one for the whole.
    EXPECT_EQ(json::parse(jsonString("\xF0\x9F\x98")).get<std::string>(), replacement + replacement + replacement);
    // Both are well-formed UTF-8, as the é above is, yet they come out as escapes: U+0085 is a
    // control and U+2028 a line separator.
    EXPECT_EQ(jsonString("\xC2\x85\xE2\x80\xA8"), R"("\u0085\u2028")"); // C1 and layout controls
    for (const std::string &text : {std::string("\xFF\xFE<x>", 5), std::string("ok\x7F")})
        EXPECT_TRUE(json::accept(jsonString(text))) << text;
}

TEST(PageFeed, SnapshotsHoldTheLabAndItsSequence) {
    Lab lab;
    lab.add("bench-07", "00001a2b", "01A2B3C4");
    // Built by hand because add always makes a device and a since time; this station needs
    // neither, to show the nulls in both forms of JSON.
    LabStation lost;
    lost.name = "bench-19";
    lost.state = StationState::Offline;
    lost.lost = true;
    lost.statusSeen = true;
    lab.stations_["bench-19"] = lost;
    PageFeed feed(4, 16);
    PageOutlet outlet(feed);
    // Fills the feed's copy of the lab. The feed answers from that copy, and its sequence stands
    // at 1 after this first call.
    outlet.whole(lab, true);

    const json rows = json::parse(feed.labJson());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["station"], "bench-07");
    EXPECT_EQ(rows[0]["serial"], "01A2B3C4");
    EXPECT_EQ(rows[0]["vendor"], "Varnholt (0x1D7A)");
    EXPECT_EQ(rows[0].size(), 15u) << "the form of kxsys lab --json: station, state, since, offline, the ten device columns, arrived";
    EXPECT_EQ(rows[1]["station"], "bench-19");
    EXPECT_EQ(rows[1]["state"], "offline");
    EXPECT_TRUE(rows[1]["item"].is_null()) << "a station without a device: null columns";

    const json page = json::parse(feed.stationsJson());
    EXPECT_EQ(page["sequence"], 1);
    EXPECT_EQ(page["stations"][1]["lost"], true);
    EXPECT_TRUE(page["stations"][1]["since"].is_null());
    EXPECT_EQ(page["stations"][0]["devices"][0][4], "01A2B3C4");
    // A device's array holds the ten columns at 0 to 9 and then the device's own since time at 10,
    // one second later than the station's.
    EXPECT_EQ(page["stations"][0]["devices"][0][10], "2027-01-01T00:00:01Z");

    // Properties that parse are embedded as an object, so their keys can be reached directly. An
    // unknown item gives an empty result, not an empty object.
    const json device = json::parse(*feed.deviceJson("bench-07", "00001a2b"));
    EXPECT_EQ(device["properties"]["kTagSerialNumber"], "01A2B3C4");
    EXPECT_FALSE(feed.deviceJson("bench-07", "ffffffff"));

    // What a station published, whatever it is, arrives as the same text and nothing else.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Four kinds of text: valid JSON with markup in it, no JSON at all, a byte that is not UTF-8,
    // and 100000 nested arrays, which could exhaust the stack of a reader that recurses per level.
    const std::string hostile[] = {R"({"p":"</script><b>&"})", "no json <b>", std::string("{\"p\":\"\xFF\"}"), deep};
    for (const std::string &properties : hostile) {
        lab.add("bench-07", "00003d00", "77AA").properties = properties;
        outlet.whole(lab, false);
        const std::string answer = *feed.deviceJson("bench-07", "00003d00");
        EXPECT_EQ(answer.find('<'), std::string::npos) << properties.substr(0, 40);
        ASSERT_TRUE(json::accept(answer)) << properties.substr(0, 40);
    }
    lab.add("bench-07", "00003d00", "77AA").properties = R"({"p":"</script>"})";
    outlet.whole(lab, false);
    // The escape is undone by parsing, so the reader gets the published text back. Text that is no
    // JSON, as below, arrives as one JSON string instead of an object.
    EXPECT_EQ(json::parse(*feed.deviceJson("bench-07", "00003d00"))["properties"]["p"], "</script>");
    lab.add("bench-07", "00003d00", "77AA").properties = "no json <b>";
    outlet.whole(lab, false);
    EXPECT_EQ(json::parse(*feed.deviceJson("bench-07", "00003d00"))["properties"], "no json <b>");
}

TEST(PageFeed, ChangesReachSnapshotAndStreamsInOrder) {
    Lab lab;
    lab.add("bench-07", "00001a2b", "01A2B3C4");
    PageFeed feed(4, 16);
    PageOutlet outlet(feed);
    outlet.whole(lab, true);
    auto stream = feed.subscribe();
    ASSERT_TRUE(stream);
    // The stream starts at the snapshot's sequence, so its first event has id 2 and a page that
    // loads the snapshot and then listens misses nothing between them.
    EXPECT_EQ(stream->startSequence(), 1u);

    const LabDevice &arrived = lab.add("bench-07", "00002c40", "0000000100ABCDEF");
    outlet.changed({LabChange::Kind::Arrival, "bench-07", "00002c40", &arrived, "2027-01-01T00:00:02Z"}, lab);
    // Copied before the erase, because the change carries a pointer to the device and the entry in
    // the lab is destroyed by then.
    LabDevice gone = lab.stations_["bench-07"].devices["00001a2b"];
    lab.stations_["bench-07"].devices.erase("00001a2b");
    outlet.changed({LabChange::Kind::Removal, "bench-07", "00001a2b", &gone, ""}, lab);
    lab.stations_["bench-07"].state = StationState::Offline;
    lab.stations_["bench-07"].lost = true;
    outlet.changed({LabChange::Kind::StationOffline, "bench-07", "", nullptr, ""}, lab);

    const std::string events = drain(*stream);
    // Each search includes the id, so the three finds prove the numbering 2, 3, 4, and comparing
    // their positions proves the order within the batch.
    const size_t arrival = events.find("id: 2\nevent: change\ndata: {\"event\":\"arrival\"");
    const size_t removal = events.find("id: 3\nevent: change\ndata: {\"event\":\"removal\"");
    const size_t offline = events.find("id: 4\nevent: change\ndata: {\"event\":\"offline\"");
    ASSERT_NE(arrival, std::string::npos) << events;
    ASSERT_NE(removal, std::string::npos) << events;
    ASSERT_NE(offline, std::string::npos) << events;
    EXPECT_LT(arrival, removal);
    EXPECT_LT(removal, offline);

    const json page = json::parse(feed.stationsJson());
    // The snapshot's sequence equals the id of the last event, so snapshot and stream agree on
    // what has been applied.
    EXPECT_EQ(page["sequence"], 4);
    ASSERT_EQ(page["stations"][0]["devices"].size(), 1u);
    EXPECT_EQ(page["stations"][0]["devices"][0][0], "00002c40");
    EXPECT_EQ(page["stations"][0]["state"], "offline");
    EXPECT_NE(feed.metricsText(std::nullopt).find("kxsys_lab_stations{state=\"offline\"} 1\n"), std::string::npos);
    EXPECT_NE(feed.metricsText(7).find("kxsys_lab_recorder_backlog 7\n"), std::string::npos);
}

TEST(PageFeed, StreamThatFallsBehindIsDroppedAndFreed) {
    Lab lab;
    const LabDevice &device = lab.add("bench-07", "00001a2b", "01A2B3C4");
    // Two places and a bound of 8. The reading stream is emptied after every fourth event and
    // stays below the bound, while the slow one is never read during 100 events and passes it.
    PageFeed feed(2, 8);
    PageOutlet outlet(feed);
    outlet.whole(lab, true);
    auto slow = feed.subscribe();
    auto reading = feed.subscribe();
    ASSERT_TRUE(slow && reading);
    EXPECT_FALSE(feed.subscribe()) << "two streams at most";

    std::string received;
    for (int i = 0; i < 100; ++i) {
        outlet.changed({LabChange::Kind::Changed, "bench-07", "00001a2b", &device, ""}, lab);
        if (i % 4 == 3)
            received += drain(*reading);
    }
    std::string rest;
    EXPECT_EQ(slow->take(rest, std::chrono::milliseconds(0)), EventStream::Next::End);
    EXPECT_TRUE(rest.empty()) << "a dropped stream's queue is freed";
    received += drain(*reading);
    size_t count = 0;
    // Matches once per event: inside the data the word event is followed by a quote, not by a
    // colon and a space.
    for (size_t at = received.find("event: change"); at != std::string::npos; at = received.find("event: change", at + 1))
        ++count;
    EXPECT_EQ(count, 100u) << "the stream that reads gets every event";
    EXPECT_NE(feed.metricsText(std::nullopt).find("kxsys_page_streams_dropped_total 1\n"), std::string::npos);
    // The pointer to the slow stream is still held here, so its place came free without the stream
    // object being destroyed.
    EXPECT_TRUE(feed.subscribe()) << "the dropped stream's place is free again";
}

TEST(PageFeed, CloseEndsStreamsAndRefusesNew) {
    PageFeed feed(4, 8);
    auto stream = feed.subscribe();
    feed.close();
    std::string batch;
    // Nothing was ever published to this feed, so End can only come from close. One of four places
    // was taken, so the refusal below isn't the limit on streams either.
    EXPECT_EQ(stream->take(batch, std::chrono::milliseconds(1000)), EventStream::Next::End);
    EXPECT_FALSE(feed.subscribe());
}
