# Runs one benchmark program once, each benchmark with the fewest iterations, and fails when the
# program does not run through: a crash or another non-zero exit, no benchmark run at all, or a
# benchmark that stopped with an error (state.SkipWithError), which leaves the exit status at 0.
#
#   cmake -DPROGRAM=<benchmark program> -DOUT=<json file> -P run_once.cmake
#
# ctest runs it for every program in bench/ (see CMakeLists.txt there), with TAVU_BENCH_SHRINK set
# so that the programs build small data; a PostgreSQL server named by TAVU_TEST_PG_HOST is used as
# the programs use it when started by hand.
if(NOT PROGRAM OR NOT OUT)
    message(FATAL_ERROR "usage: cmake -DPROGRAM=<benchmark program> -DOUT=<json file> -P run_once.cmake")
endif()
get_filename_component(name "${PROGRAM}" NAME)
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(REMOVE "${OUT}")
# --benchmark_min_time=0 is one iteration with this library (1.7): a text such as "0s" is not read
# as a time there. Benchmarks with a fixed number of iterations keep it.
execute_process(COMMAND "${PROGRAM}" --benchmark_min_time=0 "--benchmark_out=${OUT}" --benchmark_out_format=json
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${name} did not run through: ${status}")
endif()
if(NOT EXISTS "${OUT}")
    message(FATAL_ERROR "${name} wrote no results to ${OUT}")
endif()
file(READ "${OUT}" results)
# A counter that is 0/0 or x/0 over the repetitions (its coefficient of variation) is written as NaN
# or Infinity, which JSON does not know.
string(REGEX REPLACE ": -?(NaN|Infinity)" ": null" results "${results}")
string(JSON count ERROR_VARIABLE bad LENGTH "${results}" benchmarks)
if(bad)
    message(FATAL_ERROR "${name}: the results in ${OUT} cannot be read: ${bad}")
endif()
if(count EQUAL 0)
    message(FATAL_ERROR "${name} ran no benchmark")
endif()
set(failed "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON benchmark GET "${results}" benchmarks ${i} name)
    string(JSON error ERROR_VARIABLE none GET "${results}" benchmarks ${i} error_occurred)
    if(NOT none AND error)
        string(JSON why ERROR_VARIABLE none GET "${results}" benchmarks ${i} error_message)
        string(APPEND failed "\n  ${benchmark}: ${why}")
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "${name}: benchmarks stopped with an error:${failed}")
endif()
message(STATUS "${name}: ${count} benchmark runs, none stopped with an error")
