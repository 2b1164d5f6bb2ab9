# One case of finding the runtime library: lays out a host folder, a plug-in folder with the
# module, and other folders, puts the runtime where the case says, and runs the host there.
#   -DCASE=... -DHOST=... -DMODULE=... -DRUNTIME=... -DDECOY=... -DWORK=... [-DEMULATOR=wine]
# Folders under WORK/CASE: host/ (the host program), plugins/ (the module; a folder named outside
# the ANSI code page for one case), elsewhere/ (a folder of its own), cwd/ (the current directory
# unless the case says otherwise).
set(root ${WORK}/${CASE})
set(plugins plugins)
if(CASE STREQUAL "folder-outside-ansi-code-page")
  set(plugins "plug Ωμέγα 測試") # Greek and CJK: neither is in the ANSI code page 1252
endif()
file(REMOVE_RECURSE ${root})
foreach(folder host ${plugins} elsewhere cwd)
  file(MAKE_DIRECTORY ${root}/${folder})
endforeach()
file(COPY ${HOST} DESTINATION ${root}/host)
file(COPY ${MODULE} DESTINATION ${root}/${plugins})
get_filename_component(host_name ${HOST} NAME)
get_filename_component(module_name ${MODULE} NAME)

# Paths as the host sees them: Windows paths on Wine's drive Z:, which is the root folder.
function(host_path out path)
  if(EMULATOR)
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
if(EMULATOR)
  set(separator ";")
else()
  set(separator ":")
endif()
host_path(elsewhere ${root}/elsewhere)
host_path(module ${root}/${plugins}/${module_name})

# Each case: where the runtime goes, the current directory, the PATH value, and the exit status
# expected (0: the expert was made, 3: E_FAIL); some cases load the module by a relative path or
# change the current directory after loading it.
set(current ${root}/cwd)
set(after_loading "")
if(CASE STREQUAL "beside-module")
  set(place plugins)
  set(path "${elsewhere}")
  set(expected 0)
elseif(CASE STREQUAL "application-folder")
  set(place host)
  set(path "${elsewhere}")
  set(expected 0)
elseif(CASE STREQUAL "absolute-path-entry")
  set(place elsewhere)
  host_path(missing ${root}/missing)
  set(path "${missing}${separator}${elsewhere}")
  set(expected 0)
elseif(CASE STREQUAL "current-directory")
  set(place cwd)
  set(path "${elsewhere}")
  set(expected 3)
elseif(CASE STREQUAL "relative-path-entry")
  set(place cwd)
  set(current ${root})
  set(path "cwd${separator}.")
  set(expected 3)
elseif(CASE STREQUAL "empty-path-entry")
  set(place cwd)
  set(path "${separator}${elsewhere}${separator}")
  set(expected 3)
elseif(CASE STREQUAL "folder-outside-ansi-code-page")
  # The host's folder holds no runtime, or the safe default folders would find that one.
  set(place ${plugins})
  set(path "${elsewhere}")
  set(expected 0)
elseif(CASE STREQUAL "module-loaded-by-relative-path")
  # Loaded as plugins/MODULE from the root, then the host moves into decoy/, which holds a
  # library under the runtime's name at plugins/: the module must still look beside itself.
  set(place plugins)
  set(current ${root})
  set(module "${plugins}/${module_name}")
  if(EMULATOR)
    string(REPLACE "/" "\\" module "${module}")
  endif()
  file(MAKE_DIRECTORY ${root}/decoy/plugins)
  file(COPY ${DECOY} DESTINATION ${root}/decoy/plugins)
  host_path(after_loading ${root}/decoy)
  set(path "${elsewhere}")
  set(expected 0)
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
file(COPY ${RUNTIME} DESTINATION ${root}/${place})

host_path(directory ${current})
# Wine opens a path outside the ASCII range only under a UTF-8 locale.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
                        ${EMULATOR} ${root}/host/${host_name} ${module} ${directory} "${path}" ${after_loading}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status STREQUAL "${expected}")
  message(FATAL_ERROR "${CASE}: runtime in ${place}/, current directory ${current}, PATH \"${path}\": "
                      "exit status ${status}, expected ${expected}\n${output}${errors}")
endif()
file(REMOVE_RECURSE ${root})
