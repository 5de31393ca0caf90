# Runs LayeringCheck.cmake on small trees and expects it to pass or to name the
# wrong include. Usage: cmake -DCHECK=<LayeringCheck.cmake> -DWORK=<dir> -P LayeringCheckSelfTest.cmake
cmake_minimum_required(VERSION 3.25)

# Each tree: the folders' libraries link core (and below); rates/ui links rates
# and widgets; persons links rates.
set(links [[
set(links_core "storage;container;platform")
set(links_rates "core;storage;container;platform")
set(links_persons "rates;core;storage;container;platform")
set(links_rates/ui "rates;widgets;core;storage;container;platform")
set(links_widgets "core;storage;container;platform")
set(linked_folders "core;rates;persons;rates/ui;widgets")
]])

# case name | file | what it includes | the failure expected, or "" for a pass
set(cases
  "linked area|rates/Rate.cpp|core/Money.h|"
  "page of its own area and widgets|rates/ui/RatesPage.cpp|rates/Rate.h,widgets/Button.h|"
  "area its library links|persons/Person.cpp|rates/Rate.h|"
  "area its library does not link|rates/Rate.cpp|persons/Person.h|the library of rates/ does not link persons/"
  "page of an area not linked|rates/ui/RatesPage.cpp|persons/Person.h|the library of rates/ui/ does not link persons/"
  "lower layer reaching up|core/Money.cpp|widgets/Button.h|core/Money.cpp includes widgets/Button.h"
  "domain reaching a page|rates/Rate.cpp|rates/ui/RatesPage.h|includes page header")

set(failures "")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 headers)
  list(LENGTH fields count)
  set(expected "")
  if(count GREATER 3)
    list(GET fields 3 expected)
  endif()
  string(MAKE_C_IDENTIFIER "${name}" dir)
  set(tree "${WORK}/${dir}")
  file(REMOVE_RECURSE "${tree}")
  foreach(header core/Money.h rates/Rate.h persons/Person.h widgets/Button.h rates/ui/RatesPage.h)
    file(WRITE "${tree}/src/${header}" "#pragma once\n")
  endforeach()
  set(text "")
  string(REPLACE "," ";" headers "${headers}")
  foreach(header ${headers})
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  file(WRITE "${tree}/src/${file}" "${text}")
  file(WRITE "${tree}/links.cmake" "${links}")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${tree}/src" "-DLINKS=${tree}/links.cmake" -P "${CHECK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "" AND NOT status EQUAL 0)
    list(APPEND failures "${name}: refused\n${out}")
  elseif(NOT expected STREQUAL "")
    string(FIND "${out}" "${expected}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      list(APPEND failures "${name}: expected a failure naming '${expected}', got\n${out}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The layering check passes good trees and names each wrong include")
