/*
 * Brings an expert up in a fixed order (load the module, find its factory, create, Start) and
 * takes it down in reverse. The calls in between turn its COM-style answers into plain strings and
 * vectors, with failed results passed through check() under the name of the operation.
 */
#include "host/ExpertSession.h"

#include "KxsysError.h"
#include "com/BStr.h"
#include "host/RuntimeCheck.h"
#include "text/GuidText.h"
#include "text/Utf8.h"

namespace kxsys {
namespace {

template <class Getter> std::string readText(Getter getter, const char *operation) {
    BStr text;
    check(getter(text.put()), operation);
    return text.utf8();
}

std::vector<std::string> drainNames(IkxSysEnumStringList *names) {
    std::vector<std::string> result;
    for (;;) {
        BStr name;
        ULONG fetched = 0;
        // Asks for one name at a time; S_FALSE, an error or a zero count ends the list, and the
        // names read so far are kept.
        if (names->Next(1, name.put(), &fetched) != S_OK || fetched != 1)
            break;
        result.push_back(name.utf8());
    }
    return result;
}

} // namespace

ExpertSession::ExpertSession(const std::string &modulePath) : library_(modulePath) {
    auto *create = library_.function<createSysApiExpertFn>(ZUVORNSYS_FACTORY_NAME);
    const HRESULT created = create(expert_.put());
    // E_FAIL does not say what is wrong, so the runtime library is examined for a reason to add.
    if (created == E_FAIL)
        throw OperationFailed("createSysApiExpert", created, runtimeLibraryFault(modulePath));
    check(created, "createSysApiExpert");
    // A success code without an object must stop here, since Start is called through the pointer
    // next.
    if (!expert_)
        throw OperationFailed("createSysApiExpert", E_POINTER);
    check(expert_->Start(), "Start");
    started_ = true;
}

ExpertSession::~ExpertSession() {
    if (started_)
        expert_->Stop();
    // Released by hand while library_ is still loaded, because Release runs code inside the
    // module.
    expert_.reset();
}

ExpertIdentity ExpertSession::identity() const {
    GUID id{};
    check(expert_->GetExpertID(&id), "GetExpertID");
    ExpertIdentity identity;
    identity.id = guidText(id);
    IkxSysExpert *expert = expert_.get();
    identity.name = readText([&](BSTR *out) { return expert->GetDisplayName(out); }, "GetDisplayName");
    identity.shortName = readText([&](BSTR *out) { return expert->GetShortName(out); }, "GetShortName");
    identity.version = readText([&](BSTR *out) { return expert->GetVersion(out); }, "GetVersion");
    return identity;
}

std::vector<std::string> ExpertSession::itemNames() const {
    ComPtr<IkxSysEnumStringList> names;
    if (check(expert_->EnumItemNames(names.put()), "EnumItemNames") != S_OK || !names)
        return {};
    return drainNames(names.get());
}

void ExpertSession::advise(IkxSysExpertPlugPlaySink *sink) {
    ComPtr<IkxSysExpertPlugPlay> plugPlay = expert_.as<IkxSysExpertPlugPlay>();
    if (!plugPlay)
        throw OperationFailed("QueryInterface(IkxSysExpertPlugPlay)", E_NOINTERFACE);
    check(plugPlay->Advise(sink), "Advise");
}

} // namespace kxsys
