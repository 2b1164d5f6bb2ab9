// Reading a bag and printing it, against a bag of the tests' own.
#include "support/FakeBag.h"
#include "com/ComPtr.h"
#include "report/BagReader.h"
#include "report/DeviceJson.h"
#include "report/JsonOutput.h"
#include "report/TableOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace kxsys {
namespace {

using testbags::FakeBag;

// The last eight bytes print as two groups, the first two and then the other six, so the text the
// JSON test expects ends in 8695-A4B3C2D1E0F1.
constexpr GUID kNodeGuid = {0x3F1E2D4C, 0x5B6A, 0x4978, {0x86, 0x95, 0xA4, 0xB3, 0xC2, 0xD1, 0xE0, 0xF1}};

// One value of each type the bag knows, plus a tag the host headers do not name.
ComPtr<FakeBag> bagOfEveryType() {
    // attach takes over the reference that create hands out and adds none, which is why a later
    // test can expect a count of exactly 1.
    ComPtr<FakeBag> bag = ComPtr<FakeBag>::attach(FakeBag::create());
    bag->put(kTagFixed1001, kxSysTypeBool).number = TRUE;
    bag->put(kTagFixed102A, kxSysTypeLong).number = LONG(-2147483548); // 0x80000064
    // An unsigned value reaches the JSON as a plain decimal number: 0x1D7A is 7546.
    bag->put(kTagVendorId, kxSysTypeULong).number = LONG(0x1D7A);
    bag->put(0x1234567, kxSysTypeDouble).real = 2.5;
    bag->put(kTagNodeGuid, kxSysTypeGuid).guid = kNodeGuid;
    bag->put(kTagVendorName, kxSysTypeString).text = u"Varnholt \u00e9";
    bag->put(kTagItemName, kxSysTypeString).text = u"00001a2b";
    // The second field counts seconds from the start of 1904 in UTC: 3539594096 less the
    // 2082844800 seconds up to 1970 leaves 1456749296, which is 2016-02-29T12:34:56Z, the text
    // expected below.
    bag->put(0x2000000, kxSysTypeTimestamp).stamp = kxSysAttrTimestampUTC{0, 3539594096};
    return bag;
}

// Ordered JSON compares key order too: the properties come in ascending tag order.
TEST(BagReport, JsonHasNativeTypesNamedTagsAndHexForUnknownOnes) {
    ComPtr<FakeBag> bag = bagOfEveryType();
    // The bag was filled out of tag order, with kTagFixed102A put in second, yet that property has
    // to come out sixth, after kTagNodeGuid.
    const Json json = deviceJson(readBag(bag.get()));
    const Json expected = Json::parse(R"({
        "item": "00001a2b",
        "properties": {
            "kTagFixed1001": true,
            "kTagVendorId": 7546,
            "kTagVendorName": "Varnholt \u00e9",
            "kTagItemName": "00001a2b",
            "kTagNodeGuid": "{3F1E2D4C-5B6A-4978-8695-A4B3C2D1E0F1}",
            "kTagFixed102A": -2147483548,
            "0x1234567": 2.5,
            "0x2000000": "2016-02-29T12:34:56Z"
        }})");
    EXPECT_EQ(json, expected) << json.dump(2);
}

// A station writes its properties in tag order; another writer may not: either way the record
// read back is in tag order, with the same values.
TEST(BagReport, JsonReadBackIsInTagOrderWhateverOrderItWasWrittenIn) {
    ComPtr<FakeBag> bag = bagOfEveryType();
    const Json written = deviceJson(readBag(bag.get()));
    std::string reversed = "{\"item\":\"00001a2b\",\"properties\":{";
    const Json &properties = written["properties"];
    // Each property goes in right behind the inner brace, ahead of those already there, so the
    // order turns round: a, then b,a, then c,b,a. The search starts at 1 to pass over the outer
    // brace at 0. The first property gets no comma because it ends up last.
    for (auto property = properties.items().begin(); property != properties.items().end(); ++property)
        reversed.insert(reversed.find('{', 1) + 1, Json(property.key()).dump() + ":" + property.value().dump() +
                                                       (property == properties.items().begin() ? "" : ","));
    reversed += "}}";
    const std::optional<DeviceFromJson> inOrder = readDeviceJson(written.dump());
    const std::optional<DeviceFromJson> backwards = readDeviceJson(reversed);
    ASSERT_TRUE(inOrder);
    ASSERT_TRUE(backwards) << reversed;
    // Checked before the order, since a list that had lost its properties would also count as
    // sorted.
    ASSERT_EQ(backwards->device.properties.size(), properties.size());
    EXPECT_TRUE(std::is_sorted(backwards->device.properties.begin(), backwards->device.properties.end(),
                               [](const Property &a, const Property &b) { return a.tag < b.tag; }))
        << reversed;
    // Sorted tags alone would not show a value that went to the wrong property, so the whole
    // record is compared with the one read in order.
    EXPECT_EQ(deviceJson(backwards->device), deviceJson(inOrder->device)) << reversed;
}

TEST(BagReport, ReadingTakesNoReferenceItKeeps) {
    ComPtr<FakeBag> bag = bagOfEveryType();
    readBag(bag.get());
    // The one reference left is the ComPtr's own; a reader that forgot a Release would leave 2 or
    // more.
    EXPECT_EQ(bag->references(), 1u);
}

TEST(BagReport, RefusedValuesStayVisibleAsNull) {
    ComPtr<FakeBag> bag = bagOfEveryType();
    bag->getterFails = {{kTagVendorId, E_FAIL}, {kTagVendorName, E_FAIL}};
    // The timestamp has no entry in getterFails; it turns null through this switch alone.
    bag->answersPrecise = false; // a bag without GetTimestamp
    // The const matters: indexing a mutable JSON object with a missing key inserts a null, and the
    // checks below would then pass for a property that had been dropped.
    const Json properties = deviceJson(readBag(bag.get()))["properties"];
    EXPECT_TRUE(properties["kTagVendorId"].is_null());
    EXPECT_TRUE(properties["kTagVendorName"].is_null());
    EXPECT_TRUE(properties["0x2000000"].is_null());
    EXPECT_EQ(properties["kTagFixed1001"], true);
}

TEST(BagReport, ItemNameFallsBackWhenTheBagHasNone) {
    ComPtr<FakeBag> bag = ComPtr<FakeBag>::attach(FakeBag::create());
    EXPECT_EQ(readBag(bag.get(), "0000beef").item, "0000beef");
    // The fallback name fills only the item field; it does not appear as a property the bag never
    // held.
    EXPECT_TRUE(readBag(bag.get(), "0000beef").properties.empty());
    bag->put(kTagItemName, kxSysTypeString).text = u"00001a2b";
    EXPECT_EQ(readBag(bag.get(), "0000beef").item, "00001a2b");
}

TEST(BagReport, TableAlignsNameTypeAndValueColumns) {
    ComPtr<FakeBag> bag = ComPtr<FakeBag>::attach(FakeBag::create());
    bag->put(kTagBusClass, kxSysTypeULong).number = 1;
    bag->put(kTagVendorName, kxSysTypeString).text = u"Varnholt";
    bag->put(kTagItemName, kxSysTypeString).text = u"00001a2b";
    std::ostringstream out;
    printDevice(out, readBag(bag.get()));
    // Columns are as wide as their longest entry plus two spaces: kTagVendorName has 14
    // characters, so the 12 of kTagBusClass are followed by four spaces, and text gets three where
    // ulong gets two.
    EXPECT_EQ(out.str(), "Device 00001a2b\n"
                         "  kTagBusClass    ulong  1 (0x1)\n"
                         "  kTagVendorName  text   Varnholt\n"
                         "  kTagItemName    text   00001a2b\n");
}

TEST(BagReport, ReportJsonCarriesTheExpertAndEveryDevice) {
    ComPtr<FakeBag> bag = bagOfEveryType();
    const DeviceRecord device = readBag(bag.get());
    const ExpertIdentity identity{"{0BE8EF24-2B06-40ED-8087-1A695CC0684D}", "ZU-VORN", "zu-vorn", "16.0"};
    // The same record is passed twice on purpose: the report keeps both entries and does not merge
    // equal devices.
    const Json report = reportJson(identity, {device, device});
    EXPECT_EQ(report["expert"],
              Json::parse(R"({"id": "{0BE8EF24-2B06-40ED-8087-1A695CC0684D}", "name": "ZU-VORN",
                              "shortName": "zu-vorn", "version": "16.0"})"));
    ASSERT_EQ(report["devices"].size(), 2u);
    EXPECT_EQ(report["devices"][1]["item"], "00001a2b");
    // With no devices the key still holds an empty array, not null, so a consumer can loop over it
    // unconditionally.
    EXPECT_EQ(reportJson(identity, {})["devices"], Json::array());

    std::ostringstream table;
    printDevices(table, {});
    EXPECT_EQ(table.str(), "No devices reported.\n");
}

} // namespace
} // namespace kxsys
