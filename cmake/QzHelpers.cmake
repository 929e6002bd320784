# Helpers that every folder of the tree uses to declare its library, programs and tests, so that
# warnings, sanitizers and test labels are the same everywhere.

set(QZ_WARNING_FLAGS -Wall -Wextra -Wpedantic)
if(QZ_WERROR)
  list(APPEND QZ_WARNING_FLAGS -Werror)
endif()

if(QZ_SANITIZE)
  # GCC 12's flow analysis under the sanitizers reports std::regex and std::function members as
  # maybe-uninitialized (false positives inside libstdc++); the normal build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QZ_WARNING_FLAGS -Wno-maybe-uninitialized)
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QZ_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# qz_target_defaults(<target>): include root, warnings.
function(qz_target_defaults target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${target} PRIVATE ${QZ_WARNING_FLAGS})
endfunction()

# qz_add_library(<target> [SOURCES ...] [GLOB] DEPS <libs...>)
# With GLOB every *.cpp of the current folder (not its subfolders) is a source.
function(qz_add_library target)
  cmake_parse_arguments(ARG "GLOB;SHARED" "" "SOURCES;DEPS" ${ARGN})
  set(srcs ${ARG_SOURCES})
  if(ARG_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(APPEND srcs ${globbed})
  endif()
  if(NOT srcs)
    # A folder whose sources have not arrived yet: nothing to compile, nothing to link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  elseif(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  qz_target_defaults(${target})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# qz_add_program(<target> SOURCES ... DEPS ...)
function(qz_add_program target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  qz_target_defaults(${target})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
endfunction()

# qz_add_tests(DEPS <libs...>)
# Every *_test.cpp of the current folder becomes one test program. The label comes from the file
# name: *_cupsd_test.cpp -> cupsd, *_process_test.cpp -> process, *_load_test.cpp -> load,
# everything else -> unit.
function(qz_add_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(target "test_${prefix}_${stem}")
    if(stem MATCHES "_cupsd_test$")
      set(label cupsd)
    elseif(stem MATCHES "_process_test$")
      set(label process)
    elseif(stem MATCHES "_load_test$")
      set(label load)
    else()
      set(label unit)
    endif()
    add_executable(${target} ${src})
    qz_target_defaults(${target})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      QZ_BINARY_DIR="${PROJECT_BINARY_DIR}"
      QZ_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    # Tests read the generated reference resources (PPD, definition folder paths).
    if(TARGET qzresources)
      add_dependencies(${target} qzresources)
    endif()
    gtest_discover_tests(${target} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# qz_add_fuzzer(<target> SOURCES ... DEPS ...): a libFuzzer target (QZ_FUZZ builds only).
function(qz_add_fuzzer target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  qz_target_defaults(${target})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
endfunction()
