/* What the translation unit that defines the identifiers tells the rest of the host. */
#ifndef HEADER_HOST_DEFINITIONS_H
#define HEADER_HOST_DEFINITIONS_H

#include "SystemHeaders.h"
#include "kxsys/zuvornsys.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The address of the identifier as the defining translation unit sees it. */
const IID *definedExpertIdentifier(void);
const IID *definedExpertClass(void);

#ifdef __cplusplus
}
#endif

#endif
