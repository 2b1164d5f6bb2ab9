// IkxSysExpertPlugPlay::Advise and the worker body. Change notification is not built yet: Advise
// answers E_NOTIMPL and takes no reference; the body returns at once.
#include "expert/ZUVORNSysApiExpert.h"

namespace zu::expert {

HRESULT STDMETHODCALLTYPE ZUVORNSysApiExpert::Advise(IkxSysExpertPlugPlaySink *) { return E_NOTIMPL; }

uint32_t ZUVORNSysApiExpert::run(uint32_t) { return 0; }

} // namespace zu::expert
