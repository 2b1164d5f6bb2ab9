// A host whose sink throws from OnDeviceChange. An exception cannot cross the interface (the
// module and its host need not even share a compiler), so the process ends at the throw on every
// build: run as a child with --throw, the host must not live on; the parent checks that it ended
// abnormally.
#define KXSYS_DEFINE_GUIDS // this host holds the identifiers
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "HostModule.h"
#include "vornSim.h"

#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

namespace {

using namespace host_test;

class ThrowingSink final : public CountingSink {
public:
    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *, ULONG, IkxSysEnumStringList *) override {
        ++calls_;
        throw std::runtime_error("a sink that throws");
    }
};

// The child: returns 0 only when the module went on after the throw.
int hostWithAThrowingSink() {
    LoadedModule module;
    HostPtr<IkxSysExpert> expert = module.createExpert();
    if (!expert || expert->Start() != S_OK)
        return 2;
    HostPtr<IkxSysExpertPlugPlay> plugPlay;
    if (expert->QueryInterface(IID_IkxSysExpertPlugPlay, plugPlay.putVoid()) != S_OK)
        return 2;
    ThrowingSink sink;
    if (plugPlay->Advise(&sink) != S_OK)
        return 2;
    vornSimInsertDevice(reportableDevice(0x8001).c_str());
    vornSimInsertDevice(reportableDevice(0x8002).c_str());
    const bool calledTwice = eventually([&] { return sink.calls() == 2; });
    plugPlay->Advise(nullptr);
    expert->Stop();
    std::printf("the host lived on after its sink threw (%s)\n", calledTwice ? "called again" : "not called again");
    return 0;
}

// Runs this program again as the child; answers its exit status, -1 when it could not be run.
int runChild(const char *self) {
#ifdef _WIN32
    char path[MAX_PATH];
    if (GetModuleFileNameA(nullptr, path, MAX_PATH) == 0)
        return -1;
    (void)self;
    return int(_spawnl(_P_WAIT, path, path, "--throw", nullptr));
#else
    char flag[] = "--throw";
    char *const arguments[] = {const_cast<char *>(self), flag, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--throw") == 0)
        return hostWithAThrowingSink();
    const int status = runChild(argv[0]);
    if (status == -1) {
        std::fprintf(stderr, "the child host could not be run\n");
        return 1;
    }
    if (status == 0 || status == 2) {
        std::fprintf(stderr, "the child host ended with %d: the process did not end at the sink's throw\n", status);
        return 1;
    }
    std::printf("the child host ended at the sink's throw (status %d)\n", status);
    return 0;
}
