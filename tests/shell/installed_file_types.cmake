# An install puts the desktop entry and the MIME types of the palette kinds where a file
# manager finds them; every type the entry lists is defined, by the system or by us, and every
# palette kind without a system type has one of ours that the entry lists.
cmake_policy(SET CMP0057 NEW)
# Run as: cmake -DBUILD=<build dir> -DWORK=<scratch dir> -P installed_file_types.cmake
set(prefix ${WORK}/installed-file-types)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${out}")
endif()

set(desktop ${prefix}/share/applications/tintwell.desktop)
set(ours ${prefix}/share/mime/packages/tintwell.xml)
foreach(f ${desktop} ${ours})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(READ ${desktop} entry)
string(REGEX MATCH "\nMimeType=([^\n]*)" line "${entry}")
set(listed "${CMAKE_MATCH_1}")

file(READ ${ours} our_xml)
set(system_xml "")
if(EXISTS /usr/share/mime/packages/freedesktop.org.xml)
  file(READ /usr/share/mime/packages/freedesktop.org.xml system_xml)
endif()
foreach(type ${listed})
  string(FIND "${our_xml}" "type=\"${type}\"" in_ours)
  string(FIND "${system_xml}" "type=\"${type}\"" in_system)
  # Without the system's definitions only our own types can be checked.
  if(in_ours EQUAL -1 AND (in_system EQUAL -1 AND NOT system_xml STREQUAL ""))
    message(FATAL_ERROR "the desktop entry lists ${type}, which nothing defines")
  endif()
endforeach()

# The palette kinds the system has no type for, each claimed by a type the entry lists. With
# the database rebuilt, its glob list is what file managers read; without the tool, our own
# definitions are checked.
set(kinds gpl pal act aco ase cmp clp)
set(globs ${prefix}/share/mime/globs2)
find_program(update_mime update-mime-database)
if(update_mime AND NOT EXISTS ${globs})
  message(FATAL_ERROR "the MIME database was not rebuilt: ${out}")
endif()
foreach(ext ${kinds})
  if(EXISTS ${globs})
    # Lines of "weight:type:pattern".
    file(STRINGS ${globs} hits REGEX "^[0-9]+:[^:]+:\\*\\.${ext}$")
    string(REGEX REPLACE "[0-9]+:([^:]+):[^;]*" "\\1" types "${hits}")
  else()
    string(REGEX MATCH "type=\"([^\"]+)\">[^m]*<glob pattern=\"\\*\\.${ext}\"/>" hit "${our_xml}")
    set(types "${CMAKE_MATCH_1}")
  endif()
  if(NOT types)
    message(FATAL_ERROR "no MIME type for *.${ext}")
  endif()
  set(claimed FALSE)
  foreach(type ${types})
    if(type IN_LIST listed)
      set(claimed TRUE)
    endif()
  endforeach()
  if(NOT claimed)
    message(FATAL_ERROR "*.${ext} (${types}) is not among the desktop entry's types")
  endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
message(STATUS "desktop entry and MIME types installed for: ${kinds}")
