# Where `cmake --install` puts each part, relative to the prefix. An installed kxsys finds its
# module and its bundled examples relative to its own folder (ZU_MODULE_FROM_PROGRAM,
# ZU_EXAMPLES_FROM_PROGRAM); in a build tree they lie beside it.
if(WIN32)
  # A Windows station's folder, as a build lays it out: kxsys.exe beside the module. The
  # simulated runtime goes into a folder of its own: beside the module it would be found before
  # the maker's runtime.
  set(ZU_INSTALL_PROGRAMS .)
  set(ZU_INSTALL_MODULE .)
  set(ZU_INSTALL_SIMULATED simulated)
  set(ZU_INSTALL_EXAMPLES examples)
  set(ZU_INSTALL_DOCS .)
else()
  # The module, the simulated runtime and the Win32 stand-in they share are kxsys's own
  # libraries, not the system's: a folder of their own under lib/.
  set(ZU_INSTALL_PROGRAMS bin)
  set(ZU_INSTALL_MODULE lib/zuvornsys)
  set(ZU_INSTALL_SIMULATED lib/zuvornsys)
  set(ZU_INSTALL_EXAMPLES share/zuvornsys/examples)
  set(ZU_INSTALL_DOCS share/doc/zuvornsys)
endif()

function(zu_path_from_programs out folder)
  file(RELATIVE_PATH relative /prefix/${ZU_INSTALL_PROGRAMS} /prefix/${folder})
  if(relative STREQUAL "")
    set(relative .)
  endif()
  set(${out} ${relative} PARENT_SCOPE)
endfunction()
zu_path_from_programs(ZU_MODULE_FROM_PROGRAM ${ZU_INSTALL_MODULE})
zu_path_from_programs(ZU_EXAMPLES_FROM_PROGRAM ${ZU_INSTALL_EXAMPLES})
