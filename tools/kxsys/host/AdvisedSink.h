// The plug-and-play sink of a long-running command, advised for as long as this object lives:
// withdrawn on every way out, so that no change arrives once the command's state is gone.
#pragma once

#include "com/ComPtr.h"
#include "host/PlugPlaySink.h"

namespace kxsys {

class ExpertSession;

class AdvisedSink {
public:
    // Advises a sink that hands each change to handler on the module's worker thread; whatever
    // the handler throws is dropped there, one change at a time.
    AdvisedSink(ExpertSession &session, PlugPlaySink::Handler handler);
    AdvisedSink(const AdvisedSink &) = delete;
    AdvisedSink &operator=(const AdvisedSink &) = delete;
    ~AdvisedSink() { withdraw(); }

    // Once it returns, the module calls the handler no more. Never fails.
    void withdraw() noexcept;

private:
    ExpertSession &session_;
    ComPtr<PlugPlaySink> sink_;
    bool advised_ = false;
};

} // namespace kxsys
