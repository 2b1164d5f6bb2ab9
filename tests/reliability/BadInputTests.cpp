// Hostile arguments across the public surface: null out-parameters, identifiers and tags that are
// not there or hold another type, and item names that are empty, not hexadecimal, nine digits or
// a megabyte long. Each gets its documented answer and changes nothing: not the inventory, not
// the bag, not an enumerator's position, and no block, string or object is left behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "vornSim.h"
#ifndef _WIN32
#include "winapi_test.h"
#endif

namespace reliability {
namespace {

// These two are reported by the expert; kHidden below is present in the simulation too, but
// looking it up must answer as if it were not there.
const std::vector<uint32_t> kDevices = {0x1a2b, 0x1a2c};
constexpr uint32_t kHidden = 0x3000;

// The observable state an operation could disturb.
struct State {
    std::set<std::u16string> listed;
    BagSnapshot bag;
    std::vector<std::u16string> namesAhead; // what the names enumerator still hands out
    std::vector<ULONG> tagsAhead;
    uint32_t runtimeBlocks = 0;
    uint32_t objects = 0;
    // Stays 0 on Windows, as does strings, so there the comparison of these two holds trivially.
    uint32_t taskBlocks = 0;
    uint32_t strings = 0;
};

// Each test gets a started expert, a names enumerator, and a separate bag with a tag enumerator.
// The tests hand runTable a list of calls, and the state of all of these is compared around every
// single call.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        vornSimReset();
        vornSimWaitIdle();
        // The devices go in before the expert starts, so they are part of its inventory from the
        // outset and no arrival disturbs the counts during a table.
        for (uint32_t identifier : kDevices)
            ASSERT_NE(vornSimInsertDevice(reportableDevice(identifier).c_str()), 0u);
        ASSERT_NE(vornSimInsertDevice(hiddenDevice(kHidden).c_str()), 0u);
        vornSimWaitIdle();
        ASSERT_EQ(zu::expert::createGatedExpert(expert.put()), S_OK);
        ASSERT_EQ(expert->Start(), S_OK);
        vornSimWaitIdle();
        ASSERT_EQ(expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()), S_OK);
        ASSERT_EQ(expert->EnumItemNames(names.put()), S_OK);
        bag = CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
        ASSERT_EQ(bag->SetBool(1, TRUE), S_OK);
        ASSERT_EQ(bag->SetString(2, ole(u"two")), S_OK);
        ASSERT_EQ(bag->SetLong(3, -3), S_OK);
        // Clearing and then marking tag 2 alone leaves a change set that is neither empty nor
        // full, so a call that wrongly adds a mark or wipes them shows up in the snapshot.
        ASSERT_EQ(bag->ClearChanges(), S_OK);
        ASSERT_EQ(bag->MarkChanged(2), S_OK);
        ASSERT_EQ(bag->EnumTags(tags.put()), S_OK);
        // Moves the cursor off the start: a call that resets it would otherwise go unnoticed. Of
        // tags 1, 2 and 3, two remain ahead.
        ASSERT_EQ(tags->Skip(1), S_OK);
    }

    // Enumerators and bag are let go first, then any sink is withdrawn and the expert stopped
    // while its interfaces are still held. The simulation is reset only after the last reference
    // here is gone.
    void TearDown() override {
        names.reset();
        tags.reset();
        bag.reset();
        EXPECT_EQ(plugPlay->Advise(nullptr), S_OK);
        plugPlay.reset();
        EXPECT_EQ(expert->Stop(), S_OK);
        expert.reset();
        vornSimReset();
        vornSimWaitIdle();
    }

    // Reads the enumerators through clones, because draining the originals would move the very
    // positions being checked. If a clone fails its list stays empty, which shows as a difference
    // unless both snapshots failed alike.
    State state() {
        State s;
        s.listed = listedNames(expert.get());
        s.bag = snapshotOf(bag.get());
        CZUComPtr<IkxSysEnumStringList> nameCursor;
        if (names->Clone(nameCursor.put()) == S_OK)
            s.namesAhead = drainNames(nameCursor.get());
        CZUComPtr<IkxSysEnumPropertyTag> tagCursor;
        if (tags->Clone(tagCursor.put()) == S_OK)
            s.tagsAhead = drainTags(tagCursor.get());
        // Both clones are still alive at this point. Whatever they hold is counted in the snapshot
        // before a call and in the one after it, so it cancels out.
        s.runtimeBlocks = vornSimLiveBlocks();
        s.objects = zu::com::liveObjectCount();
#ifndef _WIN32
        s.taskBlocks = winapiLiveTaskBlocks();
        s.strings = winapiLiveStrings();
#endif
        return s;
    }

    // The trace adds the case name to every failed comparison, so a leak or a moved cursor points
    // at the call that caused it.
    void expectUnchanged(const State &before, const State &after, const std::string &what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(after.listed, before.listed);
        EXPECT_TRUE(after.bag == before.bag) << "the bag is unchanged";
        EXPECT_EQ(after.namesAhead, before.namesAhead);
        EXPECT_EQ(after.tagsAhead, before.tagsAhead);
        EXPECT_EQ(after.runtimeBlocks, before.runtimeBlocks);
        EXPECT_EQ(after.objects, before.objects);
        EXPECT_EQ(after.taskBlocks, before.taskBlocks);
        EXPECT_EQ(after.strings, before.strings);
    }

    struct Case {
        std::string name;
        std::function<HRESULT()> call; // checks its own out-parameters
        HRESULT expected;
    };

    // The state is taken afresh for each case, so a change made by one call is not blamed on the
    // ones that follow. The loop goes on after a mismatch.
    void runTable(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            const State before = state();
            const HRESULT status = c.call();
            EXPECT_EQ(uint32_t(status), uint32_t(c.expected)) << c.name;
            expectUnchanged(before, state(), c.name);
        }
    }

    // GetItemProperties with the name: the status, and a null bag whenever it fails.
    HRESULT propertiesOf(const std::u16string &name) {
        // Starts as a non-null address that is no bag, so the check below passes only if the
        // failing call itself wrote null.
        IkxSysPropertyBag *out = reinterpret_cast<IkxSysPropertyBag *>(this);
        const HRESULT status = expert->GetItemProperties(ole(name), &out);
        CZUComPtr<IkxSysPropertyBag> got = CZUComPtr<IkxSysPropertyBag>::attach(out);
        if (status != S_OK) {
            EXPECT_EQ(got.get(), nullptr) << "a failed look-up hands out no bag";
            // If the call left the made-up address in place, releasing it would call through
            // something that is not a bag; detaching gives it up without a release.
            got.detach();
        } else {
            BSTR echoed = nullptr;
            EXPECT_EQ(got->GetString(kTagItemName, &echoed), S_OK);
            // The name comes back in the caller's spelling: for " 0X1A2B" the bag holds that text,
            // not "00001a2b".
            EXPECT_TRUE(wide(echoed) == name) << "the item name is given back as passed";
            // The string belongs to the caller; left unfreed, it would raise the live string count
            // and fail the comparison in runTable.
            SysFreeString(echoed);
        }
        return status;
    }

    CZUComPtr<IkxSysExpert> expert;
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    CZUComPtr<IkxSysEnumStringList> names;
    CZUComPtr<IkxSysPropertyBag4> bag;
    CZUComPtr<IkxSysEnumPropertyTag> tags;
};

TEST_F(BadInput, ExpertAndEnumeratorsRefuseNullAndForeignArguments) {
    // Null entries let the checks after the table show that no refused Next wrote a string.
    BSTR array[2] = {nullptr, nullptr};
    ULONG tagArray[2] = {0, 0};
    ULONG fetched = 0;
    // Next without a fetched count is refused for two items and also for zero, so asking for
    // nothing does not excuse the null pointer. Advise(null) without a sink is the one call here
    // that succeeds: withdrawing nothing is no error.
    runTable({
        {"createSysApiExpert(null)", [] { return zu::expert::createGatedExpert(nullptr); }, E_POINTER},
        {"GetExpertID(null)", [&] { return expert->GetExpertID(nullptr); }, E_POINTER},
        {"GetDisplayName(null)", [&] { return expert->GetDisplayName(nullptr); }, E_POINTER},
        {"GetVersion(null)", [&] { return expert->GetVersion(nullptr); }, E_POINTER},
        {"GetShortName(null)", [&] { return expert->GetShortName(nullptr); }, E_POINTER},
        {"EnumItemNames(null)", [&] { return expert->EnumItemNames(nullptr); }, E_POINTER},
        {"ReportAllItems(null)", [&] { return expert->ReportAllItems(nullptr); }, E_POINTER},
        {"GetItemProperties(name, null)", [&] { return expert->GetItemProperties(ole(u"00001a2b"), nullptr); }, E_POINTER},
        {"slot 12", [&] { return expert->Reserved12(1, 2, 3, 4, 5); }, E_NOTIMPL},
        {"expert QueryInterface(null)", [&] { return expert->QueryInterface(IID_IkxSysExpert, nullptr); }, E_POINTER},
        {"expert asked for a bag",
         [&] {
             // A non-null start value proves that a refused QueryInterface clears the pointer.
             void *out = this;
             const HRESULT status = expert->QueryInterface(IID_IkxSysPropertyBag, &out);
             EXPECT_EQ(out, nullptr);
             return status;
         },
         E_NOINTERFACE},
        {"Advise(null) with no sink", [&] { return plugPlay->Advise(nullptr); }, S_OK},
        {"names Next(1, null array)", [&] { return names->Next(1, nullptr, &fetched); }, E_POINTER},
        {"names Next(2, no fetched)", [&] { return names->Next(2, array, nullptr); }, E_POINTER},
        {"names Next(0, no fetched)", [&] { return names->Next(0, array, nullptr); }, E_POINTER},
        {"names Clone(null)", [&] { return names->Clone(nullptr); }, E_POINTER},
        {"tags Next(1, null array)", [&] { return tags->Next(1, nullptr, &fetched); }, E_POINTER},
        {"tags Next(2, no fetched)", [&] { return tags->Next(2, tagArray, nullptr); }, E_POINTER},
        {"tags Clone(null)", [&] { return tags->Clone(nullptr); }, E_POINTER},
    });
    EXPECT_EQ(array[0], nullptr);
    EXPECT_EQ(array[1], nullptr);
}

TEST_F(BadInput, ItemNamesFindOnlyTheDeviceTheyRead) {
    // 1,048,576 digits, far more than a 32-bit number can take.
    const std::u16string megabyte(1 << 20, u'f');
    // The name is read as a hexadecimal number: a leading blank, a 0x prefix, upper case and
    // trailing text are accepted, but the value must fit 32 bits. "100001a2b" cut to 32 bits would
    // be 0x1a2b, a device that exists, so the case catches wrapping; "000001a2b" has nine digits
    // as well but fits. In the last case the escape takes four digits and leaves "1a2b", so
    // skipping the odd character would also find a device.
    runTable({
        {"empty name", [&] { return propertiesOf(u""); }, KXSYS_E_NO_ITEM},
        {"null name",
         [&] {
             // Goes around propertiesOf, which needs a text to pass and to compare with the echo.
             IkxSysPropertyBag *out = nullptr;
             return expert->GetItemProperties(nullptr, &out);
         },
         KXSYS_E_NO_ITEM},
        {"not hexadecimal", [&] { return propertiesOf(u"zz"); }, KXSYS_E_NO_ITEM},
        {"a letter before the digits", [&] { return propertiesOf(u"g0001a2b"); }, KXSYS_E_NO_ITEM},
        {"a minus sign", [&] { return propertiesOf(u"-1a2b"); }, KXSYS_E_NO_ITEM},
        {"only a prefix", [&] { return propertiesOf(u"0x"); }, KXSYS_E_NO_ITEM},
        {"a device never reported", [&] { return propertiesOf(itemName(kHidden)); }, KXSYS_E_NO_ITEM},
        {"a device not present", [&] { return propertiesOf(u"0000ffff"); }, KXSYS_E_NO_ITEM},
        {"nine digits beyond 32 bits", [&] { return propertiesOf(u"100001a2b"); }, KXSYS_E_NO_ITEM},
        {"nine digits, a leading zero", [&] { return propertiesOf(u"000001a2b"); }, S_OK},
        {"upper case with prefix and blank", [&] { return propertiesOf(u" 0X1A2B"); }, S_OK},
        {"a megabyte of digits", [&] { return propertiesOf(megabyte); }, KXSYS_E_NO_ITEM},
        {"a megabyte of zeros, then the number",
         [&] { return propertiesOf(std::u16string(1 << 20, u'0') + u"1a2c"); }, S_OK},
        {"the name, then a megabyte of text", [&] { return propertiesOf(u"00001a2b" + std::u16string(1 << 20, u'x')); },
         S_OK},
        {"a character outside the code page first", [&] { return propertiesOf(u"\u4e001a2b"); }, KXSYS_E_NO_ITEM},
    });
}

TEST_F(BadInput, BagRefusesNullAbsentAndMismatchedArguments) {
    // Neither TRUE nor FALSE, so a 0 found later must have been written by the call.
    BOOL flag = 7;
    // An address that is no string; it is compared but not freed.
    BSTR text = reinterpret_cast<BSTR>(this);
    DateTimeFields fields{1, 2, 3, 4, 5, 6};
    const kxSysAttrTimestampUTC stamp{1, 1};
    LONG number = 42;
    ULONG type = 42;
    // Looks at the first and the last field, which start as 1 and 6.
    const auto expectFieldsCleared = [&] {
        EXPECT_EQ(fields.year, -1);
        EXPECT_EQ(fields.second, -1);
    };
    // Tag 1 holds a bool, tag 2 a text and tag 3 a long, while 99 is absent. A setter does not
    // change the type a tag already has: SetLong on tag 1 is refused and the bool stays.
    runTable({
        {"EnumTags(null)", [&] { return bag->EnumTags(nullptr); }, E_POINTER},
        {"EnumChangedTags(null)", [&] { return bag->EnumChangedTags(nullptr); }, E_POINTER},
        {"Clone(null)", [&] { return bag->Clone(nullptr); }, E_POINTER},
        {"GetType absent", [&] { return bag->GetType(99, &type); }, KXSYS_E_NO_TAG},
        {"HasTag absent", [&] { return bag->HasTag(99); }, S_FALSE},
        {"Remove absent", [&] { return bag->Remove(99); }, KXSYS_E_NO_TAG},
        {"MarkChanged absent", [&] { return bag->MarkChanged(99); }, KXSYS_E_NO_TAG},
        {"ClearChanged absent", [&] { return bag->ClearChanged(99, &flag); }, KXSYS_E_NO_TAG},
        {"Unlock without Lock", [&] { return bag->Unlock(); }, E_FAIL},
        {"SetDateTime", [&] { return bag->SetDateTime(1, &fields); }, E_NOTIMPL},
        {"SetLong over a bool", [&] { return bag->SetLong(1, 5); }, KXSYS_E_WRONG_TYPE},
        {"SetString over a long", [&] { return bag->SetString(3, ole(u"x")); }, KXSYS_E_WRONG_TYPE},
        {"SetTimestamp over a text", [&] { return bag->SetTimestamp(2, &stamp); }, KXSYS_E_WRONG_TYPE},
        {"GetLong absent", [&] { return bag->GetLong(99, &number); }, KXSYS_E_NO_TAG},
        {"GetLong of a bool", [&] { return bag->GetLong(1, &number); }, KXSYS_E_WRONG_TYPE},
        {"GetBool of a text",
         [&] {
             const HRESULT status = bag->GetBool(2, &flag);
             EXPECT_EQ(flag, 0) << "GetBool writes 0 on failure";
             return status;
         },
         KXSYS_E_WRONG_TYPE},
        {"GetString of a long",
         [&] {
             const HRESULT status = bag->GetString(3, &text);
             EXPECT_EQ(text, nullptr) << "GetString writes null on failure";
             return status;
         },
         KXSYS_E_WRONG_TYPE},
        {"GetDateTime absent",
         [&] {
             const HRESULT status = bag->GetDateTime(99, &fields);
             expectFieldsCleared();
             return status;
         },
         KXSYS_E_NO_TAG},
        {"bag asked for the expert",
         [&] {
             void *out = this;
             const HRESULT status = bag->QueryInterface(IID_IkxSysExpert, &out);
             EXPECT_EQ(out, nullptr);
             return status;
         },
         E_NOINTERFACE},
    });
    // One check covers both failing GetLong calls, the absent tag and the wrong type, since number
    // is not set again between them.
    EXPECT_EQ(number, 42) << "the other getters leave their out-parameter alone on failure";
    EXPECT_EQ(type, 42u);
}

} // namespace
} // namespace reliability
