# The platform layer wraps the toolkit only: no platform source includes the palette features
# or the shell, which are built on it.
set(offenders "")
file(GLOB files ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
foreach(f ${files})
  file(STRINGS ${f} hits REGEX
    "^[ \t]*#[ \t]*include[ \t]*\"(formats|generate|colormodes|effects|remap|shell|cli)/")
  if(hits)
    list(APPEND offenders "${f}: ${hits}")
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "Platform sources include feature code: ${offenders}")
endif()
message(STATUS "platform sources include no feature code")
