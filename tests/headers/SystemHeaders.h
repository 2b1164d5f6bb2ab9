/* A Windows host includes the system's headers before ours; the host headers must add nothing
 * that clashes with them. */
#ifndef HEADER_HOST_SYSTEM_HEADERS_H
#define HEADER_HOST_SYSTEM_HEADERS_H

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <unknwn.h>
#endif

#endif
