# cmake --install into a staging folder: exactly the door and its web console, its manual page,
# the README and the examples, the examples byte for byte as the sources hold them, and a door
# that runs.
# A folder of this run's own under STAGE: two runs of the suite over one build dir do not clear
# or fill each other's staging.
file(MAKE_DIRECTORY "${STAGE}")
execute_process(COMMAND mktemp -d "${STAGE}/run.XXXXXX" OUTPUT_VARIABLE run_stage
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "no staging folder under ${STAGE}")
endif()
set(STAGE "${run_stage}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(examples callinfo.bbs chain.txt door.sys door32.sys dorinfo1.def parleybox.cfg pcboard.sys
             sfdoors.dat tribbs.sys users)
set(expected bin/parleybox bin/parleybox-web share/man/man1/parleybox.1
             share/man/man1/parleybox-web.1
             share/doc/parleybox/README.md)
foreach(example ${examples})
  list(APPEND expected share/doc/parleybox/examples/${example})
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(example ${examples})
  file(SHA256 "${STAGE}/share/doc/parleybox/examples/${example}" got)
  file(SHA256 "${SOURCE_DIR}/examples/${example}" want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "examples/${example} was changed on its way")
  endif()
endforeach()

execute_process(COMMAND "${STAGE}/bin/parleybox" --version OUTPUT_VARIABLE version
                RESULT_VARIABLE failed)
if(failed OR NOT version MATCHES "^ParleyBox v1\\.2 \\(parleybox [0-9.]+\\)")
  message(FATAL_ERROR "the installed door does not run: ${version}")
endif()
file(STRINGS "${STAGE}/share/man/man1/parleybox.1" title REGEX "^\\.TH ")
string(REGEX MATCH "\\(parleybox ([0-9.]+)\\)" ignored "${version}")
if(NOT title MATCHES "parleybox ${CMAKE_MATCH_1}")
  message(FATAL_ERROR "the manual page is not of this version: ${title}")
endif()
# A failed run leaves its folder to look at; a passing one takes it away.
file(REMOVE_RECURSE "${STAGE}")
