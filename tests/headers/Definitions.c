/* The one translation unit of the host that gives the identifiers their storage. */
#include "SystemHeaders.h"
#define KXSYS_DEFINE_GUIDS
#include "kxsys/zuvornsys.h"

#include "Definitions.h"

const IID *definedExpertIdentifier(void) { return &IID_IkxSysExpert; }
const IID *definedExpertClass(void) { return &CLSID_ZUVORNSysApiExpert; }
