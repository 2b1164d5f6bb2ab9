/* What the C hosts of these tests share: the module's file name and a check that counts failures
 * instead of stopping, so that one run reports every operation that answered wrongly. */
#pragma once

#include <stdio.h>

#ifdef _WIN32
#define MODULE_NAME "zuvornsys.dll"
#else
#define MODULE_NAME "libzuvornsys.so"
#endif

static int failures;

#define CHECK(condition)                                                          \
    do {                                                                          \
        if (!(condition)) {                                                       \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                           \
        }                                                                         \
    } while (0)
