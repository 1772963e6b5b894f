# Small helpers shared by the folders of the tree.

# keb_require_tool(VAR WHAT)
# With KEB_REQUIRE_ALL_TESTS, a tool that some tests need must have been found (VAR true):
# otherwise configuring stops, so that those tests cannot silently drop out of the run.
function(keb_require_tool var what)
  if(KEB_REQUIRE_ALL_TESTS AND NOT ${var})
    message(FATAL_ERROR "${what} is missing, and tests need it (KEB_REQUIRE_ALL_TESTS is on)")
  endif()
endfunction()

# keb_fail_skipped_tests(TEST...)
# With KEB_REQUIRE_ALL_TESTS, a GoogleTest or Python unittest run that skips a case
# (usually for a missing tool) counts as failed instead of passed.
function(keb_fail_skipped_tests)
  if(KEB_REQUIRE_ALL_TESTS)
    set_tests_properties(${ARGN} PROPERTIES
      FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\];\\.\\.\\. skipped;OK \\(skipped=")
  endif()
endfunction()

# keb_target_extras(NAME) -- inside the functions below: the INCLUDES, DEFINES and
# DEPENDS arguments they take, applied to the new target.
macro(keb_target_extras name)
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  if(ARG_DEFINES)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
endmacro()

# keb_add_gtest(NAME SOURCES... [LIBS libs...] [LABELS labels...] [ENV vars...]
#               [INCLUDES dirs...] [DEFINES defs...] [DEPENDS targets...])
# One GoogleTest executable, registered with CTest as a single test carrying LABELS.
# The test support of tests/common is on its include path. Native builds only (not
# the fuzz build).
function(keb_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV;INCLUDES;DEFINES;DEPENDS" ${ARGN})
  if(KEB_FUZZ OR KEB_WINDOWS)
    return()
  endif()
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} keb_test_common GTest::gtest GTest::gtest_main Threads::Threads)
  keb_target_extras(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  keb_fail_skipped_tests(${name})
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# keb_add_sim_test(NAME SOURCES... [LIBS ...] [LABELS ...] [ENV ...] [INCLUDES ...]
#                  [DEFINES ...] [DEPENDS ...])
# A GoogleTest program run against the simulator: kebsim preloaded, and the folder its
# sandboxes (tests/common/SimSandbox.h) are made in, <binary folder>/tmp, named by
# KEBSIM_TEST_TMP. Same arguments as keb_add_gtest.
function(keb_add_sim_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV;INCLUDES;DEFINES;DEPENDS" ${ARGN})
  if(KEB_FUZZ OR KEB_WINDOWS)
    return()
  endif()
  set(sandboxes ${CMAKE_CURRENT_BINARY_DIR}/tmp)
  file(MAKE_DIRECTORY ${sandboxes})
  keb_add_gtest(${name} SOURCES ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS}
                ENV "LD_PRELOAD=${KEBSIM_PRELOAD}" "KEBSIM_TEST_TMP=${sandboxes}" ${ARG_ENV}
                INCLUDES ${ARG_INCLUDES} DEFINES ${ARG_DEFINES} DEPENDS kebsim ${ARG_DEPENDS})
endfunction()

# keb_add_fuzzer(NAME SOURCES... [LIBS libs...] [SECONDS n] [INCLUDES ...] [DEFINES ...])
# A libFuzzer target (fuzz build only) plus a short CTest run labelled "fuzz".
function(keb_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS" ${ARGN})
  if(NOT KEB_FUZZ)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} keb_test_common)
  keb_target_extras(${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=10 ${corpus})
  set_tests_properties(${name} PROPERTIES LABELS "fuzz")
endfunction()

# Libraries used by fuzz targets are compiled with coverage instrumentation too.
if(KEB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# keb_add_bench(NAME SOURCES... [LIBS libs...] [INCLUDES ...] [DEFINES ...] [DEPENDS ...])
# A benchmark program (measures and prints; never a pass/fail test). `./run bench`
# runs every program that lands in <build>/bench.
function(keb_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS" ${ARGN})
  if(KEB_FUZZ OR KEB_WINDOWS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  keb_target_extras(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
