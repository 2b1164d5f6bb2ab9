// A library for the loading tests: one export with a known answer.
#ifdef _WIN32
#define ZU_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define ZU_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ZU_TEST_EXPORT int winapiTestLibraryAnswer() { return 42; }
