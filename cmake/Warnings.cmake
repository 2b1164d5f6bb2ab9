# Warnings are errors in every configuration: the module runs inside someone else's process.
add_compile_options(-Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-non-virtual-dtor>)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Tests assign objects to themselves on purpose, to check that this is harmless.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-self-assign-overloaded>)
endif()

set(ZU_SANITIZE "" CACHE STRING "Sanitizer set for this build: address (with undefined behaviour) or thread")
set_property(CACHE ZU_SANITIZE PROPERTY STRINGS "" address thread)
if(ZU_SANITIZE STREQUAL "address")
  # No vptr checks: the runtime's abstract classes cross a library boundary as on Windows, their type
  # information living on one side only, which the check would demand of every library using them.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang's function-type check lives in the C++ part of its runtime, which C hosts do not link.
    add_compile_options(-fno-sanitize=function)
  endif()
elseif(ZU_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
