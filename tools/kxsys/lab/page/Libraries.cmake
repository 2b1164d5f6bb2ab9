# The page (lab/page/): the page outlet and its HTTP server on the distribution's cpp-httplib, with
# the page's files built in from assets/. Native builds only: in the 32-bit Windows kxsys.exe,
# which publishes stations, PageUnavailable.cpp alone stands for it and refuses --serve by name.
set(PAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB PAGE_SOURCES CONFIGURE_DEPENDS ${PAGE_DIR}/*.cpp)
if(WIN32)
  list(REMOVE_ITEM PAGE_SOURCES ${PAGE_DIR}/PageUnavailable.cpp)
  set_source_files_properties(${PAGE_SOURCES} PROPERTIES HEADER_FILE_ONLY ON)
  return()
endif()
set_source_files_properties(${PAGE_DIR}/PageUnavailable.cpp PROPERTIES HEADER_FILE_ONLY ON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZU_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)

file(GLOB PAGE_ASSETS CONFIGURE_DEPENDS ${PAGE_DIR}/assets/*)
set(PAGE_ASSET_HEADER ${CMAKE_CURRENT_BINARY_DIR}/page-generated/PageAssetData.h)
add_custom_command(OUTPUT ${PAGE_ASSET_HEADER}
  COMMAND ${CMAKE_COMMAND} -DASSETS=${PAGE_DIR}/assets -DOUTPUT=${PAGE_ASSET_HEADER}
          -P ${PAGE_DIR}/EmbedAssets.cmake
  DEPENDS ${PAGE_ASSETS} ${PAGE_DIR}/EmbedAssets.cmake
  COMMENT "Embedding the page's files")
target_sources(kxsys_lab PRIVATE ${PAGE_ASSET_HEADER})
target_include_directories(kxsys_lab PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/page-generated)
target_link_libraries(kxsys_lab PRIVATE PkgConfig::ZU_HTTPLIB OpenSSL::Crypto)
