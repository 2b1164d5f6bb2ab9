// The member calling convention of the runtime's objects: thiscall on 32-bit x86 (`this` in ECX,
// the callee pops the arguments), the platform's ordinary convention elsewhere. A function
// declared with it takes the object as its first parameter, so that a table of such functions
// is laid out and called the way the maker's compiler lays out and calls virtual functions.
#pragma once

#if defined(__i386__)
#define VORN_MEMBER_CALL __attribute__((thiscall))
#else
#define VORN_MEMBER_CALL
#endif
