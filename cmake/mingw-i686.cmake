# Cross build of the 32-bit Windows binaries with the posix-thread variant of mingw-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZU_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZU_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZU_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZU_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${ZU_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")
set(CMAKE_FIND_ROOT_PATH /usr/${ZU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# libgcc, libstdc++ and winpthread go inside each binary, so that every binary
# imports only Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
