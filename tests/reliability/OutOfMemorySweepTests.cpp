// Every public operation run with the k-th allocation failing, for k = 1, 2, ... until the
// operation gets through without meeting a failure, once failing only the k-th allocation and
// once failing every allocation from the k-th on, for each of the three allocators the module
// draws from. Each run must answer success or the operation's documented failure, leave the
// state the operation promises, and give every block, string and object back.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "FaultInjection.h"
#include "ReliabilitySupport.h"
#include "com/LiveObjects.h"
#include "expert/ExpertFactory.h"
#include "propertybag/CkxDynamicPropertyBag.h"
#include "runtime/RuntimeMemory.h"
#include "vornSim.h"
#include "winapi_test.h"

namespace reliability {
namespace {

using zu::propertybag::CkxDynamicPropertyBag;
using ConcreteBag = zu::com::CZUComObject<CkxDynamicPropertyBag>;

constexpr uint32_t kSweepLimit = 4000; // allocations of one operation; far above any real one

// The expected listing in the expert checks comes from these three, and "names Next" asks for
// exactly three names into the three-slot Scene::fetched. Changing how many there are means
// changing both of those too.
const std::vector<uint32_t> kDevices = {0x1a2b, 0x1a2c, 0x1a2d};
// Kept out of kDevices, so that finding it listed can be put down to the insertion made during or
// after the run.
constexpr uint32_t kArriving = 0x2000;

// Returns a set, so comparisons against it ignore the order in which the expert lists its devices.
std::set<std::u16string> namesOf(const std::vector<uint32_t> &identifiers) {
    std::set<std::u16string> names;
    for (uint32_t identifier : identifiers)
        names.insert(itemName(identifier));
    return names;
}

// What one output argument of a bag or enumerator operation held, read after the injection.
struct Output {
    // An operation fills at most one of these members. The rest stay null, which is how describe()
    // knows what to print and empty() can show that a failure handed nothing out.
    CZUComPtr<IkxSysEnumPropertyTag> tags;
    CZUComPtr<IkxSysEnumStringList> names;
    CZUComPtr<IkxSysPropertyBag> bag;
    // A raw string owned by this struct and freed in its destructor, where null is harmless.
    // Copying an Output would free the same string twice, so pass it by reference.
    BSTR text = nullptr;
    ~Output() { SysFreeString(text); }

    bool empty() const { return !tags && !names && !bag && text == nullptr; }
    // Flattens whatever was handed out into one string, so that a bag's output and its twin's can
    // be compared in a single expectation. GetString on tag 2 of the sample bag gives "text two",
    // and an untouched Output gives an empty string. Characters are narrowed one by one, so sample
    // names and texts should stay ASCII for differences to show.
    std::string describe() {
        std::string out;
        if (tags)
            for (ULONG tag : drainTags(tags.get()))
                out += "tag " + std::to_string(tag) + ";";
        if (names)
            for (const std::u16string &name : drainNames(names.get()))
                out += "name " + std::string(name.begin(), name.end()) + ";";
        if (bag) {
            const BagSnapshot snapshot = snapshotOf(bag.get());
            for (const auto &[tag, value] : snapshot.values)
                out += "value " + std::to_string(tag) + "=" + value + ";";
            for (ULONG tag : snapshot.changed)
                out += "changed " + std::to_string(tag) + ";";
        }
        if (text != nullptr) {
            const std::u16string content = wide(text);
            out += "text " + std::string(content.begin(), content.end());
        }
        return out;
    }
};

// Everything one run of an operation works on. Built before the injection, torn down after it.
struct Scene {
    // Declared ahead of the interface pointers so that the sink and the collector are destroyed
    // after them. An expert that still held a reference would otherwise call into a dead object.
    RecordingSink sink;
    CountingCollector collector;
    // Filled in insertion order: entries 0 to 2 belong to kDevices and entry 3 to the hidden
    // device. "observer removal" relies on this when it pairs handles[0] with kDevices[0].
    std::vector<uint32_t> handles;
    CZUComPtr<IkxSysExpert> expert;
    CZUComPtr<IkxSysExpertPlugPlay> plugPlay;
    // True while a successful Start has not been matched by a Stop. An operation that starts or
    // stops the expert itself has to keep it up to date, because the destructor decides from it
    // whether to call Stop.
    bool started = false;
    CZUComPtr<IkxSysPropertyBag4> bag;  // the bag under test
    CZUComPtr<IkxSysPropertyBag4> twin; // the same bag, given the same operation without failures
    HRESULT twinStatus = S_OK;
    // The expected content, whose source depends on the operation: the bag itself for bag
    // operations, a bag read without failures for GetItemProperties, and the source bag for
    // CopyFrom.
    BagSnapshot before;
    Output output;
    Output twinOutput;
    CZUComPtr<IkxSysEnumStringList> names;
    CZUComPtr<IkxSysEnumPropertyTag> tags;
    BSTR fetched[3] = {nullptr, nullptr, nullptr};
    // 99 marks a Next that has not written its count. It differs from 0, which a failed Next must
    // write, so the check can tell a count set to zero from one left alone.
    ULONG fetchedCount = 99;
    // Read while the Scene is being constructed, before prepare creates or starts an expert, so a
    // failed Start can be held to this number.
    uint32_t observersBefore = vornSimObserverCount();

    // Undoes the run in dependency order: withdraw the sink, stop the expert, free fetched names,
    // drop the interfaces, then empty the simulator. The reference counts are read last, because
    // each earlier step may still release the sink or the collector. runOnce has switched
    // injection off by then, so these calls must succeed.
    ~Scene() {
        // Some operations have already withdrawn the sink in their run, so withdrawing a second
        // time must answer S_OK as well.
        if (plugPlay) {
            EXPECT_EQ(plugPlay->Advise(nullptr), S_OK);
        }
        if (started) {
            EXPECT_EQ(expert->Stop(), S_OK);
        }
        // Frees the names when Next reported some. With a count of 0 or the marker 99 there is
        // nothing to own, and slots that were not filled are null, which SysFreeString accepts.
        for (BSTR &text : fetched)
            if (fetchedCount != 0 && fetchedCount != 99)
                SysFreeString(std::exchange(text, nullptr));
        plugPlay.reset();
        expert.reset();
        vornSimReset();
        // Lets outstanding simulator work finish, since a delivery in progress could still hold a
        // reference when the counts are read.
        vornSimWaitIdle();
        EXPECT_EQ(sink.references(), 0u) << "the sink got every reference back";
        EXPECT_EQ(collector.references(), 0u) << "the collector got every reference back";
    }

    void insertDevices() {
        for (uint32_t identifier : kDevices)
            handles.push_back(vornSimInsertDevice(reportableDevice(identifier).c_str()));
        // A device the expert must leave out. It is missing from kDevices, so every comparison
        // with namesOf(kDevices) also shows that it was filtered.
        handles.push_back(vornSimInsertDevice(hiddenDevice(0x3000).c_str()));
        vornSimWaitIdle();
    }
    // A failed ASSERT leaves just this helper, not the whole run. runOnce looks for fatal failures
    // after prepare and gives up there.
    void createExpert() { ASSERT_EQ(zu::expert::createGatedExpert(expert.put()), S_OK); }
    // The common starting point of the operations on a running expert: the devices exist before
    // Start, and the listing is confirmed to hold exactly kDevices before any failure is injected.
    // What is missing afterwards is then due to the operation under test.
    void startExpert() {
        insertDevices();
        createExpert();
        ASSERT_EQ(expert->Start(), S_OK);
        started = true;
        vornSimWaitIdle();
        ASSERT_EQ(listedNames(), namesOf(kDevices));
    }
    void adviseSink() {
        ASSERT_EQ(expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()), S_OK);
        ASSERT_EQ(plugPlay->Advise(&sink), S_OK);
    }
    std::set<std::u16string> listedNames() { return reliability::listedNames(expert.get()); }
    bool listed(uint32_t identifier) { return listedNames().count(itemName(identifier)) == 1; }
};

// Holds tags 1 to 7, one for each kind of value the setters take. The operations build on these
// numbers: 1 and 2 are overwritten, 4 is read as a date, and 20 counts as absent.
CZUComPtr<IkxSysPropertyBag4> sampleBag() {
    CZUComPtr<IkxSysPropertyBag4> bag = CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
    const kxSysAttrTimestampUTC stamp{7, 8};
    EXPECT_EQ(bag->SetLong(1, 5), S_OK);
    EXPECT_EQ(bag->SetString(2, u"two"), S_OK);
    EXPECT_EQ(bag->SetBool(3, TRUE), S_OK);
    EXPECT_EQ(bag->SetTimestamp(4, &stamp), S_OK);
    EXPECT_EQ(bag->SetDouble(5, 2.5), S_OK);
    EXPECT_EQ(bag->SetGUID(6, GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}), S_OK);
    EXPECT_EQ(bag->SetULong(7, 9), S_OK);
    // Empties the change set left by the setters, so that the next line makes tag 2 its sole
    // member. An operation that wrongly adds or drops a change then shows: MarkChanged(3) must
    // give 2 and 3, and ClearChanges none.
    EXPECT_EQ(bag->ClearChanges(), S_OK);
    EXPECT_EQ(bag->MarkChanged(2), S_OK);
    return bag;
}

// One table entry for the sweep. runOnce calls prepare, arms the failure, calls run, disarms, then
// calls check, all on a Scene built afresh for that run.
struct Operation {
    std::string name;
    // Allocations made here are not counted. Anything the operation needs but that is not under
    // test belongs here, or it would add points to the sweep.
    std::function<void(Scene &)> prepare;
    // It returns a value, so the ASSERT macros cannot be used inside; use EXPECT or return a
    // status. Where the simulator delivers events, run waits for it to go idle so that those
    // deliveries happen before the failures are switched off.
    std::function<HRESULT(Scene &)> run; // the part that meets the failures
    // An empty list means S_OK is the one accepted answer at every allocation. S_FALSE has to be
    // listed as well where it is allowed.
    std::vector<HRESULT> failures;       // documented answers besides success
    // After the injection: the state the operation promises for this answer. `complete` is true
    // when no failure was met, and the operation must then have done all its work.
    std::function<void(Scene &, HRESULT, bool complete)> check;
};

// A bag operation, checked against the same operation on a twin bag that meets no failure: on
// success the bag (and any output) equals the twin, on failure the bag is as it was.
Operation bagOperation(std::string name, std::function<HRESULT(IkxSysPropertyBag4 *, Output &)> operation) {
    // The operation is captured by value because the returned lambdas outlive this call.
    return Operation{
        "bag " + name,
        [operation](Scene &s) {
            s.bag = sampleBag();
            s.twin = sampleBag();
            s.before = snapshotOf(s.bag.get());
            // The twin goes first, before injection is armed, so its status, content and output
            // are the reference for the check.
            s.twinStatus = operation(s.twin.get(), s.twinOutput);
        },
        [operation](Scene &s) { return operation(s.bag.get(), s.output); },
        {E_OUTOFMEMORY},
        [](Scene &s, HRESULT status, bool complete) {
            // A run that met a failure may still succeed if the operation recovered from it, and
            // then it is held to the full result: a half-done change reported as success fails
            // here. Any other status must mean that nothing happened.
            if (complete || status == s.twinStatus) {
                EXPECT_EQ(status, s.twinStatus);
                EXPECT_TRUE(snapshotOf(s.bag.get()) == snapshotOf(s.twin.get())) << "the bag is as the twin";
                EXPECT_EQ(s.output.describe(), s.twinOutput.describe());
            } else {
                EXPECT_TRUE(snapshotOf(s.bag.get()) == s.before) << "a failed operation changes nothing";
                EXPECT_TRUE(s.output.empty()) << "a failed operation hands nothing out";
            }
        }};
}

std::vector<Operation> bagOperations() {
    // The SetTimestamp lambda takes a copy of this, since the table is used after this function
    // has returned. The address it passes is that of its own copy.
    const kxSysAttrTimestampUTC stamp{3, 4};
    using B = IkxSysPropertyBag4 *;
    // "present" entries overwrite tag 1 or 2 of the sample bag, while "absent" ones use tag 20 and
    // so have to add an entry.
    return {
        bagOperation("SetLong present", [](B b, Output &) { return b->SetLong(1, 6); }),
        bagOperation("SetLong absent", [](B b, Output &) { return b->SetLong(20, 6); }),
        bagOperation("SetBool absent", [](B b, Output &) { return b->SetBool(20, TRUE); }),
        bagOperation("SetULong absent", [](B b, Output &) { return b->SetULong(20, 6); }),
        bagOperation("SetDouble absent", [](B b, Output &) { return b->SetDouble(20, 0.5); }),
        bagOperation("SetGUID absent", [](B b, Output &) { return b->SetGUID(20, GUID{9, 9, 9, {}}); }),
        bagOperation("SetString present", [](B b, Output &) { return b->SetString(2, u"deux"); }),
        bagOperation("SetString absent", [](B b, Output &) { return b->SetString(20, u"new text"); }),
        bagOperation("SetString null", [](B b, Output &) { return b->SetString(20, nullptr); }),
        bagOperation("SetTimestamp absent", [stamp](B b, Output &) { return b->SetTimestamp(20, &stamp); }),
        bagOperation("GetType", [](B b, Output &) {
            // A local result like this one is not compared with the twin; for such readers the
            // check covers the status and that the bag is unchanged. To have a result compared,
            // put it in Output.
            ULONG type = 0;
            return b->GetType(2, &type);
        }),
        bagOperation("GetString", [](B b, Output &o) { return b->GetString(2, &o.text); }),
        bagOperation("GetDateTime", [](B b, Output &) {
            DateTimeFields fields{};
            return b->GetDateTime(4, &fields);
        }),
        bagOperation("Remove", [](B b, Output &) { return b->Remove(2); }),
        bagOperation("Clear", [](B b, Output &) { return b->Clear(); }),
        bagOperation("ClearChanges", [](B b, Output &) { return b->ClearChanges(); }),
        bagOperation("MarkChanged", [](B b, Output &) { return b->MarkChanged(3); }),
        bagOperation("ClearChanged", [](B b, Output &) {
            BOOL others = 7;
            return b->ClearChanged(2, &others);
        }),
        bagOperation("EnumTags", [](B b, Output &o) { return b->EnumTags(o.tags.put()); }),
        bagOperation("EnumChangedTags", [](B b, Output &o) { return b->EnumChangedTags(o.tags.put()); }),
        bagOperation("Clone", [](B b, Output &o) { return b->Clone(o.bag.put()); }),
        bagOperation("Lock and Unlock", [](B b, Output &) {
            // Unlock is called only after a successful Lock, and a refused Lock becomes the status
            // of the whole operation. The check reads the bag afterwards, so it must not be left
            // locked.
            const HRESULT locked = b->Lock();
            return locked == S_OK ? b->Unlock() : locked;
        }),
    };
}

std::vector<Operation> expertOperations() {
    return {
        {"createSysApiExpert", [](Scene &) {},
         [](Scene &s) { return zu::expert::createGatedExpert(s.expert.put()); },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool) {
             if (status != S_OK) {
                 EXPECT_FALSE(s.expert);
                 return;
             }
             // With injection off again, a simple call shows that the object handed out under
             // failure really works.
             BSTR version = nullptr;
             EXPECT_EQ(s.expert->GetVersion(&version), S_OK);
             SysFreeString(version);
         }},
        {"Start", [](Scene &s) { s.insertDevices(); s.createExpert(); },
         [](Scene &s) {
             const HRESULT status = s.expert->Start();
             // Recorded inside run so that the destructor stops the expert exactly when Start
             // succeeded.
             s.started = status == S_OK;
             vornSimWaitIdle();
             return status;
         },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool complete) {
             const std::set<std::u16string> listed = listedNames(s.expert.get());
             if (status != S_OK) {
                 EXPECT_TRUE(listed.empty()) << "nothing listed";
                 // Compared with the count taken before the expert existed, so a Start that fails
                 // after registering has to unregister again.
                 EXPECT_EQ(vornSimObserverCount(), s.observersBefore) << "nothing registered";
                 return;
             }
             // Start may succeed with some devices left out when an allocation failed. Listing two
             // of the three passes here, but a run that met no failure must list them all.
             for (const std::u16string &name : listed) {
                 EXPECT_EQ(namesOf(kDevices).count(name), 1u) << "only admitted devices are listed";
             }
             if (complete) {
                 EXPECT_EQ(listed, namesOf(kDevices));
             }
         }},
        {"Stop", [](Scene &s) { s.startExpert(); },
         [](Scene &s) { return s.expert->Stop(); },
         {}, // what unregistering takes was made by Start
         [](Scene &s, HRESULT, bool) {
             // Tells the destructor not to stop the expert a second time.
             s.started = false;
             EXPECT_TRUE(s.listedNames().empty()) << "a stopped expert tracks nothing";
             // Inserting a device after Stop shows that the expert no longer follows the
             // simulator, which an empty listing alone would not.
             s.handles.push_back(vornSimInsertDevice(reportableDevice(kArriving).c_str()));
             vornSimWaitIdle();
             EXPECT_FALSE(s.listed(kArriving));
         }},
        {"ReportAllItems", [](Scene &s) { s.startExpert(); },
         [](Scene &s) { return s.expert->ReportAllItems(&s.collector); },
         {S_FALSE, E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool complete) {
             // A met failure may cost some items, so S_OK with two of three passes. S_FALSE means
             // that none arrived, and E_OUTOFMEMORY leaves open how many did.
             EXPECT_LE(s.collector.received(), kDevices.size());
             if (status == S_OK) {
                 EXPECT_GT(s.collector.received(), 0u);
             }
             if (status == S_FALSE) {
                 EXPECT_EQ(s.collector.received(), 0u);
             }
             if (complete) {
                 EXPECT_EQ(status, S_OK);
                 const std::vector<std::u16string> names = s.collector.itemNames();
                 EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()), namesOf(kDevices));
             }
         }},
        {"EnumItemNames", [](Scene &s) { s.startExpert(); },
         [](Scene &s) { return s.expert->EnumItemNames(s.names.put()); },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool) {
             if (status != S_OK) {
                 EXPECT_FALSE(s.names) << "written only on success";
                 return;
             }
             // Unlike ReportAllItems, success here requires the full list even when a failure was
             // met, so a shortened enumeration must be reported as an error.
             const std::vector<std::u16string> names = drainNames(s.names.get());
             EXPECT_EQ(std::set<std::u16string>(names.begin(), names.end()), namesOf(kDevices));
         }},
        {"GetItemProperties",
         [](Scene &s) {
             // A first read without failures provides the expected properties. The same call is
             // then repeated under injection for the same device.
             s.startExpert();
             CZUComPtr<IkxSysPropertyBag> reference;
             ASSERT_EQ(s.expert->GetItemProperties(itemName(kDevices[1]).c_str(), reference.put()), S_OK);
             s.before = snapshotOf(reference.get());
         },
         [](Scene &s) { return s.expert->GetItemProperties(itemName(kDevices[1]).c_str(), s.output.bag.put()); },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool complete) {
             if (status != S_OK) {
                 EXPECT_FALSE(s.output.bag);
                 return;
             }
             const BagSnapshot got = snapshotOf(s.output.bag.get());
             // Under failure a success may lack some properties, but a wrong or additional one
             // fails: a tag unknown to the reference has no matching value. The full comparison,
             // change set included, is kept for runs without a failure.
             for (const auto &[tag, value] : got.values) {
                 EXPECT_EQ(s.before.values[tag], value) << "a value that is there is right, tag " << tag;
             }
             if (complete) {
                 EXPECT_TRUE(got == s.before);
             }
         }},
        {"Advise and a delivered change", [](Scene &s) {
             s.startExpert();
             ASSERT_EQ(s.expert->QueryInterface(IID_IkxSysExpertPlugPlay, s.plugPlay.putVoid()), S_OK);
         },
         [](Scene &s) {
             const HRESULT status = s.plugPlay->Advise(&s.sink);
             // With a refused sink no device is inserted, so the check can demand that no change
             // was recorded.
             if (status != S_OK)
                 return status;
             s.handles.push_back(vornSimInsertDevice(reportableDevice(kArriving).c_str()));
             vornSimWaitIdle();
             // Withdrawing must work even while every allocation fails. It comes before the check
             // so that the sink's references and changes are final when they are read.
             EXPECT_EQ(s.plugPlay->Advise(nullptr), S_OK);
             return status;
         },
         {E_FAIL, E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool complete) {
             EXPECT_EQ(s.sink.references(), 0u) << "a withdrawn or refused sink holds no reference";
             const std::vector<Change> changes = s.sink.changes();
             // Fatal on purpose, as the lines below look at the first change alone.
             ASSERT_LE(changes.size(), 1u);
             if (status != S_OK) {
                 EXPECT_TRUE(changes.empty());
             }
             if (!changes.empty()) {
                 EXPECT_EQ(changes[0].kind, ULONG(kxSysDeviceInserted));
                 // The placeholder name is accepted only when a failure may have been met. A
                 // complete run must deliver the real name.
                 EXPECT_TRUE(changes[0].name == itemName(kArriving) || (!complete && changes[0].name == kUnreadableName));
                 EXPECT_TRUE(s.listed(kArriving)) << "only a listed device is announced";
             }
             if (complete) {
                 EXPECT_EQ(changes.size(), 1u);
             }
         }},
        {"observer insertion", [](Scene &s) { s.startExpert(); s.adviseSink(); },
         [](Scene &s) {
             s.handles.push_back(vornSimInsertDevice(reportableDevice(kArriving).c_str()));
             vornSimWaitIdle();
             return s.plugPlay->Advise(nullptr);
         },
         {},
         [](Scene &s, HRESULT, bool complete) {
             const std::vector<Change> changes = s.sink.changes();
             ASSERT_LE(changes.size(), 1u);
             // Under failure the device may be listed without a change having reached the sink, or
             // be missed altogether. The one combination ruled out is a change for a device that
             // is not listed.
             const bool listed = s.listed(kArriving);
             if (!changes.empty()) {
                 EXPECT_TRUE(listed) << "a change is queued only for a listed device";
             }
             if (listed) {
                 // A listed device must also be readable once memory is back, which rules out a
                 // half-built entry.
                 CZUComPtr<IkxSysPropertyBag> bag;
                 EXPECT_EQ(s.expert->GetItemProperties(itemName(kArriving).c_str(), bag.put()), S_OK);
             }
             if (complete) {
                 EXPECT_TRUE(listed);
                 EXPECT_EQ(changes.size(), 1u);
             }
         }},
        {"observer removal", [](Scene &s) { s.startExpert(); s.adviseSink(); },
         [](Scene &s) {
             EXPECT_EQ(vornSimRemoveDevice(s.handles[0]), 0);
             vornSimWaitIdle();
             return s.plugPlay->Advise(nullptr);
         },
         {},
         [](Scene &s, HRESULT, bool complete) {
             // The runtime frees the node once the removal is delivered: it must not stay listed.
             EXPECT_FALSE(s.listed(kDevices[0]));
             CZUComPtr<IkxSysPropertyBag> bag;
             // Looked up by name as well as through the listing, so both ways to the item must
             // have forgotten it. This holds even when the failure cost the sink its change.
             EXPECT_EQ(s.expert->GetItemProperties(itemName(kDevices[0]).c_str(), bag.put()), KXSYS_E_NO_ITEM);
             const std::vector<Change> changes = s.sink.changes();
             ASSERT_LE(changes.size(), 1u);
             if (!changes.empty()) {
                 EXPECT_EQ(changes[0].kind, ULONG(kxSysDeviceRemoved));
                 EXPECT_TRUE(changes[0].name == itemName(kDevices[0]) ||
                             (!complete && changes[0].name == kUnreadableName));
             }
             if (complete) {
                 EXPECT_EQ(changes.size(), 1u);
             }
         }},
        {"names Next", [](Scene &s) {
             s.startExpert();
             // The enumerator is made before injection, so the sweep counts what Next allocates
             // and not what EnumItemNames does.
             ASSERT_EQ(s.expert->EnumItemNames(s.names.put()), S_OK);
         },
         [](Scene &s) { return s.names->Next(3, s.fetched, &s.fetchedCount); },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool) {
             if (status != S_OK) {
                 EXPECT_EQ(s.fetchedCount, 0u) << "a failed Next hands out nothing";
                 return;
             }
             EXPECT_EQ(s.fetchedCount, 3u);
             std::set<std::u16string> got;
             // Compared by content; the strings stay with the Scene, whose destructor frees them.
             for (BSTR name : s.fetched)
                 got.insert(wide(name));
             EXPECT_EQ(got, namesOf(kDevices));
         }},
        {"names Clone", [](Scene &s) {
             s.startExpert();
             ASSERT_EQ(s.expert->EnumItemNames(s.names.put()), S_OK);
             // Moves off the start, so that a clone which begins again from the first name is
             // caught: both enumerators must have the same two names left, in the same order.
             ASSERT_EQ(s.names->Skip(1), S_OK);
         },
         [](Scene &s) { return s.names->Clone(s.output.names.put()); },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool) {
             if (status != S_OK) {
                 EXPECT_FALSE(s.output.names);
                 return;
             }
             EXPECT_EQ(drainNames(s.output.names.get()), drainNames(s.names.get())) << "the clone goes on from there";
         }},
        {"tags Next and Clone", [](Scene &s) {
             s.bag = sampleBag();
             ASSERT_EQ(s.bag->EnumTags(s.tags.put()), S_OK);
             // Passes tags 1 and 2, so the Next in run must give 3 and the clone must carry on
             // with 4 to 7.
             ASSERT_EQ(s.tags->Skip(2), S_OK);
         },
         [](Scene &s) {
             ULONG tag = 0, fetched = 0;
             const HRESULT status = s.tags->Next(1, &tag, &fetched);
             // E_UNEXPECTED is not among the accepted answers, so a Next that fails or gives
             // another tag fails the run at any allocation. Only Clone may run out of memory here.
             if (status != S_OK || tag != 3)
                 return E_UNEXPECTED;
             return s.tags->Clone(s.output.tags.put());
         },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool) {
             if (status != S_OK) {
                 EXPECT_FALSE(s.output.tags);
                 return;
             }
             EXPECT_EQ(drainTags(s.output.tags.get()), (std::vector<ULONG>{4, 5, 6, 7}));
         }},
        {"CopyFrom", [](Scene &s) {
             s.twin = sampleBag();
             s.bag = CZUComPtr<IkxSysPropertyBag4>::attach(zu::propertybag::createBag());
             // Tag 30 does not exist in the source, so it reveals old content that survives the
             // copy.
             ASSERT_EQ(s.bag->SetLong(30, 1), S_OK);
             s.before = snapshotOf(s.twin.get());
         },
         [](Scene &s) { return static_cast<ConcreteBag *>(s.bag.get())->CopyFrom(s.twin.get()); },
         {E_OUTOFMEMORY},
         [](Scene &s, HRESULT status, bool) {
             const BagSnapshot got = snapshotOf(s.bag.get());
             if (status == S_OK) {
                 EXPECT_TRUE(got == s.before) << "values and change set copied";
                 return;
             }
             // A failed copy need not restore the old content, unlike the operations built by
             // bagOperation. It may leave part of the source's values, but tag 30 or an altered
             // value fails.
             for (const auto &[tag, value] : got.values) {
                 EXPECT_EQ(s.before.values[tag], value) << "only source values stay, tag " << tag;
             }
         }},
    };
}

// Drives the tables: sweepAll pairs each operation with each allocator, sweep raises k, and
// runOnce carries out one run with its own Scene and leak count.
class OutOfMemorySweep : public ::testing::Test {
protected:
    // Clears what an earlier test may have left in the simulator, so it cannot disturb the first
    // live counts.
    void SetUp() override {
        vornSimReset();
        vornSimWaitIdle();
    }
    void TearDown() override {
        // Also covers a test that ended early, so that no armed failure reaches the next one.
        stopAllInjection();
    }

    // One run; returns whether the run got through without meeting an injected failure (known
    // only when failing the k-th allocation alone: the probe is then the k-th if the operation
    // made fewer).
    std::optional<bool> runOnce(const Operation &operation, const Allocator &allocator, uint32_t k, bool onlyOne) {
        // Taken before the Scene exists and compared after it is gone, so the difference covers
        // preparation, the operation, the check and teardown together.
        const LiveCounts before;
        std::optional<bool> complete;
        {
            // The inner block makes the Scene's destructor run before the second count. Moving
            // that count inside would report the Scene's own objects as leaks.
            Scene scene;
            operation.prepare(scene);
            // The state is not fit for the operation. Answering true makes sweep stop at once, and
            // the recorded failure then ends sweepAll.
            if (::testing::Test::HasFatalFailure())
                return true;
            // Lets k - 1 allocations through first: k = 3 passes two and fails the third. It is
            // armed after prepare, so counting starts with the operation itself.
            allocator.fail(k - 1, onlyOne ? 1 : kEveryOneAfter);
            const HRESULT status = operation.run(scene);
            // Must come before the failure is disarmed. If the operation made two allocations and
            // k is 3, the failure is still pending and the probe meets it, so the run was
            // complete. With k = 2 it has been used up and the probe succeeds.
            if (onlyOne)
                complete = allocator.nextAllocationFails();
            // Disarmed before anything else, because the trace text, the check and the teardown
            // all allocate.
            allocator.fail(0, 0);
            SCOPED_TRACE(operation.name + ", " + allocator.name + ", allocation " + std::to_string(k) +
                         (onlyOne ? " alone" : " and after"));
            const bool documented = status == S_OK || std::find(operation.failures.begin(), operation.failures.end(),
                                                                 status) != operation.failures.end();
            EXPECT_TRUE(documented) << "status 0x" << std::hex << uint32_t(status);
            // A documented failure is not enough here: without a failed allocation, an answer of
            // E_OUTOFMEMORY is wrong.
            if (complete.value_or(false)) {
                EXPECT_TRUE(status == S_OK || status == S_FALSE) << "no failure met, yet 0x" << std::hex
                                                                 << uint32_t(status);
            }
            operation.check(scene, status, complete.value_or(false));
        }
        // Work still under way in the simulator could hold blocks that would be counted as leaks.
        vornSimWaitIdle();
        const LiveCounts after;
        EXPECT_EQ(after, before) << operation.name << ", " << allocator.name << ", allocation " << k
                                 << (onlyOne ? " alone" : " and after");
        return complete;
    }

    // The allocations the operation makes from this allocator.
    uint32_t sweep(const Operation &operation, const Allocator &allocator) {
        // An operation with five allocations is run alone-failing for k = 1 to 6 and all-failing
        // for k = 1 to 5. The sixth meets no failure, so the result is 5; one that allocates
        // nothing gives 0 after a single run.
        for (uint32_t k = 1; k < kSweepLimit; ++k) {
            if (runOnce(operation, allocator, k, true).value_or(true))
                return k - 1;
            runOnce(operation, allocator, k, false);
            // Stops at the first bad allocation, so the log shows that point and not thousands of
            // repeats.
            if (::testing::Test::HasFailure())
                return k;
        }
        // Reached when run 3999 still met a failure, which points to an operation that keeps
        // allocating, for instance by retrying endlessly.
        ADD_FAILURE() << operation.name << " never got through";
        return kSweepLimit;
    }

    void sweepAll(const std::vector<Operation> &operations, const char *figure) {
        uint32_t points = 0;
        for (const Operation &operation : operations)
            for (const Allocator &allocator : allocators()) {
                const uint32_t made = sweep(operation, allocator);
                std::cout << "  " << operation.name << ", " << allocator.name << ": " << made << " allocations\n";
                points += made;
                // The failure flag belongs to the whole test and stays set, so later sweeps would
                // break off after their first point anyway.
                if (::testing::Test::HasFailure())
                    return;
            }
        std::cout << figure << ": " << operations.size() << " operations, " << points
                  << " allocation points swept, each failed alone and with all after it\n";
        // The label prefixes the property names, which keeps the expert and bag totals apart in
        // the test report.
        RecordProperty(std::string(figure) + "_operations", int(operations.size()));
        RecordProperty(std::string(figure) + "_allocation_points", int(points));
    }
};

TEST_F(OutOfMemorySweep, ExpertOperationsFailCleanlyAtEveryAllocation) {
    sweepAll(expertOperations(), "expert");
}

TEST_F(OutOfMemorySweep, BagOperationsFailCleanlyAtEveryAllocation) {
    sweepAll(bagOperations(), "bag");
}

} // namespace
} // namespace reliability
