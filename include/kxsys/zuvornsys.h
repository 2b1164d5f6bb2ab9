/*
 * Host header of the zuvornsys expert module: the one exported factory, and everything a host
 * needs to talk to the expert it returns. C and C++.
 */
#ifndef ZUVORNSYS_H
#define ZUVORNSYS_H

#include "kxsys/kxSysInterfaces.h"

/* The expert's identifier: {0BE8EF24-2B06-40ED-8087-1A695CC0684D} */
KXSYS_GUID(CLSID_ZUVORNSysApiExpert, 0x0BE8EF24, 0x2B06, 0x40ED, 0x80, 0x87, 0x1A, 0x69, 0x5C, 0xC0, 0x68, 0x4D);

#define ZUVORNSYS_FACTORY_NAME "createSysApiExpert"
/* Asked before FreeLibrary: S_OK when no object of the module lives any more, else S_FALSE. */
#define ZUVORNSYS_CAN_UNLOAD_NAME "DllCanUnloadNow"

#ifdef __cplusplus
extern "C" {
#endif

/* Builds a new expert. S_OK with one reference in *out; E_POINTER for a null out; E_FAIL when the
 * runtime library is missing or older than 1.11; E_OUTOFMEMORY. *out is null on every failure. */
typedef HRESULT(STDAPICALLTYPE createSysApiExpertFn)(IkxSysExpert **out);

/* Whether the module may be unloaded now: S_OK once every expert, bag and enumerator it handed
 * out has had its last Release, S_FALSE while one lives. */
typedef HRESULT(STDAPICALLTYPE zuvornsysCanUnloadNowFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* ZUVORNSYS_H */
