/* A library under the runtime's file name that is not the runtime: it exports none of the
 * runtime's entry points, so a module that binds it answers E_FAIL. Planted where only a search
 * that depends on the current directory would find it. */
#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

EXPORT int decoyRuntime(void) { return 1; }
