# The language, the warnings and the tools that make the build fast.

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
include_directories(${PROJECT_SOURCE_DIR}/libs)

# Without contraction a computation gives the same bits on every processor.
add_compile_options(-pipe -ffp-contract=off -fno-math-errno -Wall -Wextra)
# Records have default values, so a designated initialiser may leave fields out.
add_compile_options(-Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
  # g++ 12 raises these inside std::string, std::vector and std::optional on sound code.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-array-bounds -Wno-stringop-overflow
                      -Wno-stringop-overread -Wno-free-nonheap-object -fpch-preprocess)
else()
  # Clang warns of a deprecated call inside the stable_sort of libstdc++ 12.
  add_compile_options(-Wno-deprecated-declarations)
endif()
if(QM_WERROR OR DEFINED ENV{CI})
  add_compile_options(-Werror)
endif()

set(qm_optimised -O2)
if(QM_SANITIZE)
  set(qm_optimised -O1)
  add_compile_options(-g1 -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
elseif(QM_TSAN)
  set(qm_optimised -O1)
  add_compile_options(-g1 -fsanitize=thread)
  add_link_options(-fsanitize=thread)
else()
  add_compile_definitions(NDEBUG)
endif()
if(QM_FUZZ)
  # The compiler cache does not read the list of code left out of coverage, so its digest is in the copy's name.
  set(qm_ignore ${PROJECT_SOURCE_DIR}/cmake/fuzz_coverage_ignore.txt)
  file(SHA256 ${qm_ignore} qm_ignore_digest)
  string(SUBSTRING ${qm_ignore_digest} 0 16 qm_ignore_digest)
  set(qm_ignore_copy ${PROJECT_BINARY_DIR}/fuzz_coverage_ignore_${qm_ignore_digest}.txt)
  configure_file(${qm_ignore} ${qm_ignore_copy} COPYONLY)
  add_compile_options(-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=${qm_ignore_copy})
endif()

find_program(QM_MOLD mold)
if(QM_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# With paths made relative, every checkout on a machine shares one cache.
find_program(QM_CCACHE ccache)
if(QM_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_INODECACHE=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${QM_CCACHE})
endif()
