# The record (the history outlet, its storage on SQLite and PostgreSQL, the queries of kxsys
# history): native builds only. The 32-bit Windows kxsys publishes stations and shows the lab; its
# --record and history answer "not in this build", for which only the options stay in.
if(WIN32)
  get_target_property(KXSYS_LAB_BUILT kxsys_lab SOURCES)
  list(FILTER KXSYS_LAB_BUILT EXCLUDE REGEX "/lab/record/(History|Sql|Sqlite|Postgres|Recorder|Recorded|DialectSql)[^/]*$")
  set_target_properties(kxsys_lab PROPERTIES SOURCES "${KXSYS_LAB_BUILT}")
  target_compile_definitions(kxsys_host PUBLIC KXSYS_NO_RECORD)
  return()
endif()

find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KXSYS_LIBPQ REQUIRED IMPORTED_TARGET libpq)
target_link_libraries(kxsys_lab PRIVATE SQLite::SQLite3 PkgConfig::KXSYS_LIBPQ)
