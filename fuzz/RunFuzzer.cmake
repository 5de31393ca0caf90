# Runs one fuzz target for a bounded time on a fresh copy of its seed corpus.
# Fails on a crash, a broken invariant, a slow input, a leak or an allocation
# over the limit; the input that did it is left in WORK/artifacts.
# cmake -DFUZZER=<binary> -DSEEDS=<folder> -DWORK=<folder> -DSECONDS=<n> -P RunFuzzer.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var FUZZER SEEDS WORK SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunFuzzer.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${FUZZER}" OR NOT IS_DIRECTORY "${SEEDS}")
  message(FATAL_ERROR "${FUZZER} or its seeds ${SEEDS} are missing: build the fuzz tree (scripts/test.sh does)")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(COPY "${SEEDS}/" DESTINATION "${WORK}/corpus")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512
          -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/ "${WORK}/corpus"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the input is in ${WORK}/artifacts")
endif()
