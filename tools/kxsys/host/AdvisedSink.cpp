/*
 * Registers a sink with the session on construction and takes it back on withdraw() or
 * destruction, whichever comes first.
 */
#include "host/AdvisedSink.h"

#include "host/ExpertSession.h"

namespace kxsys {

AdvisedSink::AdvisedSink(ExpertSession &session, PlugPlaySink::Handler handler)
    : session_(session),
      sink_(ComPtr<PlugPlaySink>::attach(
          new PlugPlaySink([handler = std::move(handler)](IkxSysExpert *expert, ULONG kind, const WideString &name) {
              try {
                  handler(expert, kind, name);
              } catch (...) {
              }
          }))) {
    session_.advise(sink_.get());
    advised_ = true;
}

void AdvisedSink::withdraw() noexcept {
    if (!advised_)
        return;
    // Cleared before the call, so the destructor does not repeat a withdrawal that threw.
    advised_ = false;
    try {
        session_.advise(nullptr);
    } catch (...) {
    }
}

} // namespace kxsys
