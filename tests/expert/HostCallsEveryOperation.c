/* A host written in C: loads the module by name, takes the factory by name and calls every
 * operation of the expert by its vtable slot; every result must be the contract's. */
#define KXSYS_DEFINE_GUIDS
#include "kxsys/zuvornsys.h"

#include <stdio.h>
#include <string.h>

#include "CHostCheck.h"

/* A collector that counts the bags it is given. */
typedef struct Collector {
    /* Must stay the first member: the functions below cast the interface pointer straight to
       Collector. */
    IkxSysItemCollector iface;
    int added;
} Collector;

/* Hands out the pointer without counting, because the collector lives on the stack of
   checkOperations and its lifetime does not depend on references. */
static HRESULT STDMETHODCALLTYPE collectorQueryInterface(IkxSysItemCollector *This, REFIID iid, void **out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IkxSysItemCollector)) {
        *out = This;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}
/* Fixed answers in place of a count; Release never returns 0, so no caller sees the collector as
   destroyed. */
static ULONG STDMETHODCALLTYPE collectorAddRef(IkxSysItemCollector *This) { (void)This; return 2; }
static ULONG STDMETHODCALLTYPE collectorRelease(IkxSysItemCollector *This) { (void)This; return 1; }
static HRESULT STDMETHODCALLTYPE collectorGetCount(IkxSysItemCollector *This, ULONG *count) {
    *count = (ULONG)((Collector *)This)->added;
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE collectorGetItem(IkxSysItemCollector *This, ULONG index, IkxSysPropertyBag **bag) {
    (void)This;
    (void)index;
    *bag = NULL;
    return E_NOTIMPL;
}
/* Counts the bag without keeping it, so no reference to it is taken. */
static HRESULT STDMETHODCALLTYPE collectorAddItem(IkxSysItemCollector *This, IkxSysPropertyBag *bag) {
    (void)bag;
    ((Collector *)This)->added++;
    return S_OK;
}
/* The initializer is positional, so the functions must stand in the order of the interface's
   slots. */
static IkxSysItemCollectorVtbl collectorVtbl = {collectorQueryInterface, collectorAddRef, collectorRelease,
                                                collectorGetCount, collectorGetItem, collectorAddItem};

/* A sink that counts its references; it is told of no change here (no devices). */
typedef struct Sink {
    IkxSysExpertPlugPlaySink iface;
    /* Starts at 0 and not at 1, so its value is exactly the number of references the expert holds. */
    LONG references;
} Sink;

static HRESULT STDMETHODCALLTYPE sinkQueryInterface(IkxSysExpertPlugPlaySink *This, REFIID iid, void **out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IkxSysExpertPlugPlaySink)) {
        *out = This;
        ((Sink *)This)->references++;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}
/* The interlocked calls return the new value, which is what AddRef and Release have to report. */
static ULONG STDMETHODCALLTYPE sinkAddRef(IkxSysExpertPlugPlaySink *This) {
    return (ULONG)InterlockedIncrement(&((Sink *)This)->references);
}
static ULONG STDMETHODCALLTYPE sinkRelease(IkxSysExpertPlugPlaySink *This) {
    return (ULONG)InterlockedDecrement(&((Sink *)This)->references);
}
static HRESULT STDMETHODCALLTYPE sinkOnDeviceChange(IkxSysExpertPlugPlaySink *This, IkxSysExpert *expert, ULONG kind,
                                                    IkxSysEnumStringList *names) {
    (void)This;
    (void)expert;
    (void)kind;
    (void)names;
    /* Raises the shared failure counter, so an unexpected call makes the host exit with an error. */
    ++failures; /* no device comes or goes in this test */
    return S_OK;
}
static IkxSysExpertPlugPlaySinkVtbl sinkVtbl = {sinkQueryInterface, sinkAddRef, sinkRelease, sinkOnDeviceChange};

/* Compares the stored length first, then each character widened to OLECHAR. A null text counts as
   different, so a getter that failed gives a failed check and not a crash. */
static int sameText(BSTR text, const char *expected) {
    size_t i, n = strlen(expected);
    if (text == NULL || SysStringLen(text) != n)
        return 0;
    for (i = 0; i < n; ++i)
        if (text[i] != (OLECHAR)expected[i])
            return 0;
    return 1;
}

/* The getter is passed as the slot's function pointer, so one routine covers the three texts. The
   string belongs to the caller; SysFreeString accepts null if the getter gave none. */
static void checkText(IkxSysExpert *expert, HRESULT(STDMETHODCALLTYPE *getter)(IkxSysExpert *, BSTR *),
                      const char *expected) {
    BSTR text = NULL;
    CHECK(getter(expert, &text) == S_OK);
    CHECK(sameText(text, expected));
    SysFreeString(text);
    CHECK(getter(expert, NULL) == E_POINTER);
}

/* Expects to be entered with a count of exactly 1 and leaves it at 1, which the final Release in
   main relies on. The three successful queries raise it to 4, and the refused one must not change
   it. */
static void checkIdentity(IkxSysExpert *expert) {
    void *unknown = NULL, *info = NULL, *plugPlay = NULL, *refused = &refused, *again = NULL;
    GUID id;
    CHECK(expert->lpVtbl->QueryInterface(expert, &IID_IUnknown, &unknown) == S_OK);
    CHECK(expert->lpVtbl->QueryInterface(expert, &IID_IkxSysExpertInfo, &info) == S_OK);
    CHECK(expert->lpVtbl->QueryInterface(expert, &IID_IkxSysExpertPlugPlay, &plugPlay) == S_OK);
    CHECK(expert->lpVtbl->QueryInterface(expert, &IID_IkxSysPropertyBag4, &refused) == E_NOINTERFACE);
    CHECK(refused == NULL);
    CHECK(unknown == (void *)expert && info == (void *)expert);
    CHECK(plugPlay != NULL && plugPlay != (void *)expert);
    if (plugPlay != NULL) {
        IkxSysExpertPlugPlay *second = (IkxSysExpertPlugPlay *)plugPlay;
        /* Raises the count to 5, so the Release through the second pointer below must return 4. */
        CHECK(second->lpVtbl->QueryInterface(second, &IID_IUnknown, &again) == S_OK);
        CHECK(again == (void *)expert);
        /* The sink is a local of this block, so it has to be withdrawn before the block ends, or
           the expert would keep a pointer to dead stack memory. */
        Sink sink = {{&sinkVtbl}, 0};
        /* Withdrawing when no sink is set is allowed and succeeds. */
        CHECK(second->lpVtbl->Advise(second, NULL) == S_OK);
        CHECK(second->lpVtbl->Advise(second, &sink.iface) == S_OK);
        CHECK(sink.references == 1);
        /* The sink's reference must be gone by the time Advise returns: the next check reads 0
           without waiting. */
        CHECK(second->lpVtbl->Advise(second, NULL) == S_OK);
        CHECK(sink.references == 0);
        CHECK(second->lpVtbl->Release(second) == 4);
    }
    CHECK(expert->lpVtbl->Release(expert) == 3); /* again */
    CHECK(expert->lpVtbl->Release(expert) == 2); /* info */
    CHECK(expert->lpVtbl->Release(expert) == 1); /* unknown */
    CHECK(expert->lpVtbl->AddRef(expert) == 2);
    CHECK(expert->lpVtbl->Release(expert) == 1);

    CHECK(expert->lpVtbl->GetExpertID(expert, &id) == S_OK);
    CHECK(IsEqualGUID(&id, &CLSID_ZUVORNSysApiExpert));
    CHECK(expert->lpVtbl->GetExpertID(expert, NULL) == E_POINTER);
    checkText(expert, expert->lpVtbl->GetDisplayName, "ZU-VORN");
    checkText(expert, expert->lpVtbl->GetShortName, "zu-vorn");
    /* Holds while the runtime reports version 16.0, as the expert takes this text from the
       runtime. */
    checkText(expert, expert->lpVtbl->GetVersion, "16.0");
}

/* The simulated runtime has no devices here. */
static void checkOperations(IkxSysExpert *expert) {
    Collector collector = {{&collectorVtbl}, 0};
    /* Both out pointers start at the collector's address as a recognizable non-null value.
       EnumItemNames must leave it in place when there is nothing to list, while GetItemProperties
       must replace it with null. */
    IkxSysEnumStringList *names = (IkxSysEnumStringList *)&collector;
    IkxSysPropertyBag *bag = (IkxSysPropertyBag *)&collector;
    /* Spelled out as elements with a closing 0, because OLECHAR need not have the width of wchar_t
       and an L"" literal might not fit. */
    const OLECHAR noSuchItem[] = {'0', '0', '0', '0', '0', '0', '0', '0', 0};
    HRESULT result;

    CHECK(expert->lpVtbl->Start(expert) == S_OK);
    /* S_FALSE is still a success code: the call worked but had no item to report, so the
       collector's count stays 0. */
    CHECK(expert->lpVtbl->ReportAllItems(expert, &collector.iface) == S_FALSE);
    CHECK(collector.added == 0);
    CHECK(expert->lpVtbl->ReportAllItems(expert, NULL) == E_POINTER);
    CHECK(expert->lpVtbl->EnumItemNames(expert, &names) == S_FALSE);
    CHECK(names == (IkxSysEnumStringList *)&collector); /* left as it was */
    CHECK(expert->lpVtbl->EnumItemNames(expert, NULL) == E_POINTER);
    result = expert->lpVtbl->GetItemProperties(expert, noSuchItem, &bag);
    CHECK(result == KXSYS_E_NO_ITEM);
    CHECK(bag == NULL);
    CHECK(expert->lpVtbl->GetItemProperties(expert, noSuchItem, NULL) == E_POINTER);
    /* The argument values are arbitrary; the slot has to refuse them all the same. */
    CHECK(expert->lpVtbl->Reserved12(expert, 1, 2, 3, 4, 5) == E_NOTIMPL);
    CHECK(expert->lpVtbl->Stop(expert) == S_OK);
}

int main(void) {
    HMODULE module = LoadLibraryA(MODULE_NAME);
    createSysApiExpertFn *create;
    /* The address of module serves as a start value that is neither null nor an expert, so an
       untouched out pointer can be told from a cleared one. */
    IkxSysExpert *expert = (IkxSysExpert *)&module;

    if (module == NULL) {
        fprintf(stderr, "cannot load %s\n", MODULE_NAME);
        return 1;
    }
    /* The cast goes through void * because GetProcAddress returns a generic function pointer type. */
    create = (createSysApiExpertFn *)(void *)GetProcAddress(module, ZUVORNSYS_FACTORY_NAME);
    if (create == NULL) {
        fprintf(stderr, "no %s in %s\n", ZUVORNSYS_FACTORY_NAME, MODULE_NAME);
        return 1;
    }
    CHECK(create(NULL) == E_POINTER);
    CHECK(create(&expert) == S_OK);
    /* CHECK records a failure and carries on, so this guard keeps the calls below from using a
       null or untouched pointer. */
    if (expert != NULL && expert != (IkxSysExpert *)&module) {
        checkIdentity(expert);
        checkOperations(expert);
        /* The last reference must go before FreeLibrary, since the expert's vtable and code lie in
           the module. */
        CHECK(expert->lpVtbl->Release(expert) == 0);
    }
    FreeLibrary(module);
    /* The exit code is how the outcome reaches whoever started the host: 0 only if no check
       failed. */
    if (failures != 0)
        fprintf(stderr, "%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
