# How a library or a program is declared. Sources are found by their folder, so adding a file edits no list.

# Three precompiled headers: for the computing libraries, for the layers that speak JSON, and for tests.
function(qm_precompiled_header name level)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${name}.cpp CONTENT "")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/${name}.cpp)
  target_compile_options(${name} PRIVATE ${level})
  set(headers algorithm array cmath cstdint expected filesystem functional map memory mutex optional ranges set span
              string string_view unordered_map unordered_set variant vector fmt/format.h ${ARGN})
  list(TRANSFORM headers REPLACE "(.+)" "<\\1>")
  target_precompile_headers(${name} PRIVATE ${headers})
  set_target_properties(${name} PROPERTIES QM_LEVEL ${level})
endfunction()

qm_precompiled_header(pch_computing ${qm_optimised})
qm_precompiled_header(pch_layers $<IF:$<BOOL:${QM_QUICK}>,-O0,${qm_optimised}> nlohmann/json.hpp)
if(QM_TESTS)
  qm_precompiled_header(pch_tests -O0 nlohmann/json.hpp gmock/gmock.h)
  target_link_libraries(pch_tests PRIVATE GTest::gmock)
endif()

function(qm_compile_with target pch)
  get_target_property(level ${pch} QM_LEVEL)
  target_compile_options(${target} PRIVATE ${level})
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# Compiles the files that match the patterns into `target`. "NAME/embedded.h" declares `qm::NAME_embedded_files()`,
# which lists them by their path under the library's folder, or by file name if they lie outside it.
function(qm_embed target name)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
  list(FILTER files EXCLUDE REGEX "/CMakeLists.txt$|/libs/${name}/tests/")
  set(index 0)
  foreach(file IN LISTS files)
    cmake_path(RELATIVE_PATH file OUTPUT_VARIABLE path)
    if(path MATCHES "^\\.\\./")
      cmake_path(GET file FILENAME path)
    endif()
    set(symbol qm_${name}_file_${index})
    string(APPEND blobs "asm(R\"(.pushsection .rodata; .balign 16; ${symbol}: .incbin \"${file}\"; "
                        "${symbol}_end: .byte 0; .popsection)\");\n"
                        "extern \"C\" const char ${symbol}[], ${symbol}_end[];\n")
    string(APPEND rows "      {\"${path}\", {${symbol}, ${symbol}_end}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(folder ${PROJECT_BINARY_DIR}/generated/${name})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/embedded.h.in ${folder}/embedded.h @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/embedded.cpp.in ${folder}/embedded.cpp @ONLY)
  # An object library of its own keeps ccache, which cannot see into .incbin, away from it.
  add_library(${target}_files OBJECT ${folder}/embedded.cpp)
  set_target_properties(${target}_files PROPERTIES CXX_COMPILER_LAUNCHER "")
  set_source_files_properties(${folder}/embedded.cpp PROPERTIES OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_files>)
endfunction()
include_directories(${PROJECT_BINARY_DIR}/generated)

# Makes the program NAME_tests from `folder`, and one CTest test of each of its cases.
function(qm_tests name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/libs/[^/]+/tests/fixtures/")
  if(QM_TESTS AND sources)
    set(source_folder ${CMAKE_CURRENT_SOURCE_DIR})
    set(main ${PROJECT_BINARY_DIR}/generated/tests/${name}_main.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/test_main.cpp.in ${main} @ONLY)
    add_executable(${name}_tests ${sources} ${main})
    qm_compile_with(${name}_tests pch_tests)
    target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gmock)
    qm_test_properties(${name} properties)
    gtest_discover_tests(${name}_tests TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         NO_PRETTY_VALUES PROPERTIES ${properties})
  endif()
endfunction()

# Sets `out` to the CTest properties of the tests of library NAME.
function(qm_test_properties name out)
  set(environment)
  # The longest tests take minutes alone and several times that on a busy machine; under a sanitizer the property
  # tests run ten times slower still.
  set(timeout 1200)
  if(QM_SANITIZE OR QM_TSAN)
    set(timeout 2400)
  endif()
  if(QM_TSAN)
    # A lock-order report names where each of its two locks was taken.
    set(environment ENVIRONMENT
                    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp:second_deadlock_stack=1")
  elseif(QM_SANITIZE AND name STREQUAL "ui")
    # The leak checker's tracer faults at exit while the software graphics driver's threads are stopped.
    set(environment ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
  endif()
  set(${out} TIMEOUT ${timeout} ${environment} PARENT_SCOPE)
endfunction()

# Makes the fuzz target fuzz_X of library NAME from `source`, fuzz/X.cpp, compiled as `pch` says. With the fuzzer it
# is libFuzzer's program; otherwise the test NAME.fuzz_X runs it on its seeds, fuzz/X/, or on `sample` of them, evenly
# spread, where all of them take too long for every change.
function(qm_fuzz_target name pch source sample)
  cmake_path(GET source STEM stem)
  if(QM_FUZZ)
    add_executable(fuzz_${stem} ${source})
    target_link_libraries(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
  elseif(QM_TESTS)
    add_executable(fuzz_${stem} ${source} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    set(seeds)
    cmake_path(REPLACE_EXTENSION source LAST_ONLY "" OUTPUT_VARIABLE folder)
    if(sample)
      file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${folder}/*)
      list(SORT files)
      list(LENGTH files total)
      math(EXPR step "(${total} + ${sample} - 1) / ${sample}")
      set(index 0)
      while(index LESS total)
        list(GET files ${index} file)
        list(APPEND seeds ${file})
        math(EXPR index "${index} + ${step}")
      endwhile()
    elseif(IS_DIRECTORY ${folder})
      set(seeds ${folder})
    endif()
    add_test(NAME ${name}.fuzz_${stem} COMMAND fuzz_${stem} ${seeds})
    qm_test_properties(${name} properties)
    set_tests_properties(${name}.fuzz_${stem} PROPERTIES ${properties})
  else()
    return()
  endif()
  qm_compile_with(fuzz_${stem} ${pch})
  target_link_libraries(fuzz_${stem} PRIVATE ${name}_fixtures)
endfunction()

add_custom_target(apps)
add_custom_target(benchmarks)

# Links a benchmark with the ray-query library of Debian, which `./dev bench` installs, so that it can measure the
# path tracer's hierarchy against it; without that library the benchmark runs without the comparison.
function(qm_bench_with_peer_hierarchy target)
  if(TARGET ${target})
    find_package(embree 3 CONFIG QUIET)
    if(embree_FOUND)
      target_link_libraries(${target} PRIVATE embree)
      target_compile_definitions(${target} PRIVATE QM_PEER_HIERARCHY)
    endif()
  endif()
endfunction()

# qm_library(NAME [COMPUTING] [USES library...] [PACKAGES pkg-config-name...] [EMBED pattern...])
#
# Declares the static library qm_NAME from the sources of the current folder, and beside it:
#   tests/           NAME_tests, run with the library's folder as working directory
#   tests/fixtures/  NAME_fixtures, shared by the tests, benchmarks and fuzz targets of this library and those above
#                    it, so free of GoogleTest
#   bench/           NAME_bench
#   fuzz/X.cpp       fuzz_X, with its seeds in fuzz/X/; SEED_SAMPLES X N... lets the tests replay N of them
# A COMPUTING library is optimised in every preset.
function(qm_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg COMPUTING "" "USES;PACKAGES;EMBED;SEED_SAMPLES")
  set(pch pch_layers)
  if(arg_COMPUTING)
    set(pch pch_computing)
  endif()
  set(empty ${PROJECT_BINARY_DIR}/pch_computing.cpp)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  list(FILTER sources EXCLUDE REGEX "/libs/${name}/(tests|bench|fuzz)/")
  if(NOT sources)
    set(sources ${empty})
  endif()
  add_library(qm_${name} STATIC ${sources})
  qm_compile_with(qm_${name} ${pch})
  list(TRANSFORM arg_USES PREPEND qm_ OUTPUT_VARIABLE libraries)
  list(TRANSFORM arg_PACKAGES PREPEND Pkg:: OUTPUT_VARIABLE packages)
  target_link_libraries(qm_${name} PUBLIC ${libraries} PRIVATE ${packages})
  if(arg_EMBED)
    qm_embed(qm_${name} ${name} ${arg_EMBED})
  endif()

  file(GLOB sources CONFIGURE_DEPENDS tests/fixtures/*.cpp)
  if(NOT sources)
    set(sources ${empty})
  endif()
  add_library(${name}_fixtures STATIC EXCLUDE_FROM_ALL ${sources})
  qm_compile_with(${name}_fixtures ${pch})
  list(TRANSFORM arg_USES APPEND _fixtures OUTPUT_VARIABLE fixtures)
  target_link_libraries(${name}_fixtures PUBLIC qm_${name} ${fixtures} PRIVATE ${packages})

  qm_tests(${name} tests ${name}_fixtures ${packages})

  file(GLOB sources CONFIGURE_DEPENDS bench/*.cpp)
  if(QM_TESTS AND sources)
    add_executable(${name}_bench EXCLUDE_FROM_ALL ${sources} ${PROJECT_SOURCE_DIR}/cmake/bench_main.cpp)
    qm_compile_with(${name}_bench ${pch})
    target_link_libraries(${name}_bench PRIVATE ${name}_fixtures ${packages} benchmark::benchmark)
    add_dependencies(benchmarks ${name}_bench)
  endif()

  file(GLOB sources CONFIGURE_DEPENDS fuzz/*.cpp)
  foreach(source IN LISTS sources)
    cmake_path(GET source STEM stem)
    set(sample 0)
    list(FIND arg_SEED_SAMPLES ${stem} at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET arg_SEED_SAMPLES ${at} sample)
    endif()
    qm_fuzz_target(${name} ${pch} ${source} ${sample})
  endforeach()
endfunction()

# qm_program(NAME USES library...): an installed program from the sources of the current folder.
function(qm_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" USES)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name} ${sources})
  qm_compile_with(${name} pch_layers)
  list(TRANSFORM arg_USES PREPEND qm_)
  target_link_libraries(${name} PRIVATE ${arg_USES})
  add_dependencies(apps ${name})
  install(TARGETS ${name})
endfunction()
