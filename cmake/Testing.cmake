# One CTest entry per test executable: under Wine each entry starts a process, and one
# start per test case would be far too slow.
enable_testing()

if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Not our code: its warnings under the cross compiler must not stop the build.
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
else()
  find_package(GTest REQUIRED)
endif()

set(ZU_TEST_ENVIRONMENT "WINEDEBUG=-all")

# zu_add_test(name SOURCES a.cpp ... [LIBS lib ...] [ENV VAR=VALUE ...] [NO_MAIN])
function(zu_add_test name)
  cmake_parse_arguments(ARG "NO_MAIN" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The helpers every suite shares, as "support/NAME.h".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ZU_TEST_ENVIRONMENT};${ARG_ENV}"
    TIMEOUT 600)
endfunction()

# A plain executable test (C tests, scripts): passes when it exits 0.
function(zu_add_plain_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ZU_TEST_ENVIRONMENT};${ARG_ENV}"
    TIMEOUT 600)
endfunction()
