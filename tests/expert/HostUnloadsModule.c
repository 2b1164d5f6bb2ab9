/* A host that unloads the module as soon as its last reference to the expert went. A host that
 * withdrew and stopped first unloads it as any module. When the sink held the last reference and
 * let it go in its callback, the expert ended on the worker thread, which still runs module code
 * on its way out: the module then stays loaded until a host call collects that worker, and can be
 * unloaded afterwards. */
#define KXSYS_DEFINE_GUIDS
#include "kxsys/zuvornsys.h"
#include "vornSim.h"

#include <stdatomic.h>
#include <stdio.h>

#include "CHostCheck.h"

/* Holds the host's last reference to the expert when given one, and drops it in its first call. */
typedef struct Sink {
    IkxSysExpertPlugPlaySink iface;
    atomic_int references;
    atomic_int calls;
    _Atomic(IkxSysExpert *) lastReference;
} Sink;

static HRESULT STDMETHODCALLTYPE sinkQueryInterface(IkxSysExpertPlugPlaySink *This, REFIID iid, void **out) {
    (void)This;
    (void)iid;
    *out = NULL;
    return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE sinkAddRef(IkxSysExpertPlugPlaySink *This) {
    return (ULONG)(atomic_fetch_add(&((Sink *)This)->references, 1) + 1);
}
static ULONG STDMETHODCALLTYPE sinkRelease(IkxSysExpertPlugPlaySink *This) {
    return (ULONG)(atomic_fetch_sub(&((Sink *)This)->references, 1) - 1);
}
static HRESULT STDMETHODCALLTYPE sinkOnDeviceChange(IkxSysExpertPlugPlaySink *This, IkxSysExpert *expert, ULONG kind,
                                                    IkxSysEnumStringList *names) {
    Sink *sink = (Sink *)This;
    IkxSysExpert *held = atomic_exchange(&sink->lastReference, NULL);
    (void)expert;
    (void)kind;
    (void)names;
    atomic_fetch_add(&sink->calls, 1);
    if (held != NULL)
        held->lpVtbl->Release(held);
    return S_OK;
}
static IkxSysExpertPlugPlaySinkVtbl sinkVtbl = {sinkQueryInterface, sinkAddRef, sinkRelease, sinkOnDeviceChange};

/* Bounded, so that a fault cannot hang the run. */
static int eventually(atomic_int *value, int expected) {
    int i;
    for (i = 0; i < 2000 && atomic_load(value) != expected; ++i)
        Sleep(5);
    return atomic_load(value) == expected;
}

static int loadedAt(const void *address) {
    HMODULE module = NULL;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              (LPCWSTR)address, &module) != FALSE;
}

static const char kDevice[] = "{\"codes\": {\"bus\": \"scsi\"}, \"values\": {\"id\": 4096, \"product_primary\": 1}, "
                              "\"texts\": {\"vendor_name\": \"Varnholt\"}}";
static const char kOtherDevice[] = "{\"codes\": {\"bus\": \"scsi\"}, \"values\": {\"id\": 4097, \"product_primary\": 1}, "
                                   "\"texts\": {\"vendor_name\": \"Varnholt\"}}";

/* Loads the module, advises the sink on a started expert and announces one device. */
static IkxSysExpertPlugPlay *advisedExpert(HMODULE *module, const void **code, IkxSysExpert **expert, Sink *sink) {
    createSysApiExpertFn *create;
    IkxSysExpertPlugPlay *plugPlay = NULL;
    *module = LoadLibraryA(MODULE_NAME);
    if (*module == NULL)
        return NULL;
    create = (createSysApiExpertFn *)(void *)GetProcAddress(*module, ZUVORNSYS_FACTORY_NAME);
    *code = (const void *)create;
    if (create == NULL || create(expert) != S_OK)
        return NULL;
    CHECK((*expert)->lpVtbl->Start(*expert) == S_OK);
    CHECK((*expert)->lpVtbl->QueryInterface(*expert, &IID_IkxSysExpertPlugPlay, (void **)&plugPlay) == S_OK);
    CHECK(plugPlay->lpVtbl->Advise(plugPlay, &sink->iface) == S_OK);
    CHECK(vornSimInsertDevice(kDevice) != 0);
    return plugPlay;
}

static void carefulHostUnloadsTheModule(void) {
    HMODULE module;
    const void *code = NULL;
    IkxSysExpert *expert = NULL;
    Sink sink = {{&sinkVtbl}, 0, 0, NULL};
    IkxSysExpertPlugPlay *plugPlay = advisedExpert(&module, &code, &expert, &sink);
    CHECK(plugPlay != NULL);
    if (plugPlay == NULL)
        return;
    CHECK(eventually(&sink.calls, 1));
    CHECK(plugPlay->lpVtbl->Advise(plugPlay, NULL) == S_OK);
    CHECK(expert->lpVtbl->Stop(expert) == S_OK);
    plugPlay->lpVtbl->Release(plugPlay);
    CHECK(expert->lpVtbl->Release(expert) == 0);
    vornSimReset();
    vornSimWaitIdle();
    FreeLibrary(module);
    CHECK(!loadedAt(code));
}

static void sinkWithTheLastReferenceKeepsTheModule(void) {
    HMODULE module;
    const void *code = NULL;
    IkxSysExpert *expert = NULL;
    Sink sink = {{&sinkVtbl}, 0, 0, NULL};
    IkxSysExpertPlugPlay *plugPlay;
    plugPlay = advisedExpert(&module, &code, &expert, &sink);
    CHECK(plugPlay != NULL);
    if (plugPlay == NULL)
        return;
    /* Only now is the reference the sink's: the change may have been told already. */
    plugPlay->lpVtbl->Release(plugPlay);
    CHECK(eventually(&sink.calls, 1));
    atomic_store(&sink.lastReference, expert);
    CHECK(vornSimInsertDevice(kOtherDevice) != 0);
    CHECK(eventually(&sink.references, 0)); /* the expert is gone */
    CHECK(atomic_load(&sink.lastReference) == NULL);
    FreeLibrary(module);
    CHECK(loadedAt(code));

    /* The next expert made collects the finished worker; then the module unloads as any. */
    module = LoadLibraryA(MODULE_NAME);
    CHECK(module != NULL);
    if (module == NULL)
        return;
    {
        createSysApiExpertFn *create = (createSysApiExpertFn *)(void *)GetProcAddress(module, ZUVORNSYS_FACTORY_NAME);
        IkxSysExpert *next = NULL;
        CHECK(create != NULL && create(&next) == S_OK);
        if (next != NULL)
            CHECK(next->lpVtbl->Release(next) == 0);
    }
    vornSimReset();
    vornSimWaitIdle();
    FreeLibrary(module);
    CHECK(!loadedAt(code));
}

int main(void) {
    carefulHostUnloadsTheModule();
    sinkWithTheLastReferenceKeepsTheModule();
    vornSimReset();
    if (failures != 0)
        fprintf(stderr, "%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
