/* A runtime library that loads and reports a recent version but lacks the rest of its entry
 * points, so that a module binding it must treat it as missing. */
#include <stdint.h>

#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

EXPORT uint32_t vornGetCurrentVersion(void) { return 0x1000C001u; }

EXPORT int32_t vornCompareVersion(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
