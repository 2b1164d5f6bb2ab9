// The host's plug-and-play sink: hands each change, with its one item name, to a handler. The
// module calls it on its worker thread.
#pragma once

#include "com/HostObject.h"
#include "text/Utf8.h"

#include <functional>

namespace kxsys {

class PlugPlaySink final : public HostObject<IkxSysExpertPlugPlaySink> {
public:
    // kind: 1 arrival, 2 removal. The handler must not throw; whatever it throws is dropped here,
    // since nothing may cross back into the module.
    using Handler = std::function<void(IkxSysExpert *expert, ULONG kind, const WideString &itemName)>;

    explicit PlugPlaySink(Handler handler) : handler_(std::move(handler)) {}

    HRESULT STDMETHODCALLTYPE OnDeviceChange(IkxSysExpert *expert, ULONG kind, IkxSysEnumStringList *names) override;

private:
    Handler handler_;
};

} // namespace kxsys
