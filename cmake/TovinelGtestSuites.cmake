# One CTest entry per GoogleTest suite rather than per case: the cases of a
# suite share one start of their sanitized program and of its fixtures. The suites are read from the
# program when CTest runs, as gtest_discover_tests does.
#   tovinel_gtest_suites(<target> [CASE_TIMEOUT <s>] [ENVIRONMENT <vars>...])
# CASE_TIMEOUT (default 300) is allowed per case of a suite.
set(TOVINEL_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TovinelGtestSuitesRead.cmake)

function(tovinel_gtest_suites target)
  cmake_parse_arguments(ARG "" "CASE_TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_CASE_TIMEOUT)
    set(ARG_CASE_TIMEOUT 300)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(out_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_tests.cmake)
  string(REPLACE ";" "\\;" environment "${ARG_ENVIRONMENT}")
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(TOVINEL_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")
set(TOVINEL_SUITES_OUT \"${out_file}\")
set(TOVINEL_SUITES_CASE_TIMEOUT ${ARG_CASE_TIMEOUT})
set(TOVINEL_SUITES_ENVIRONMENT \"${environment}\")
include(\"${TOVINEL_GTEST_SUITES_SCRIPT}\")
include(\"${out_file}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
