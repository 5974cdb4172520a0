# Shared build settings and helpers for every Hummbox target.

add_library(hummbox_warnings INTERFACE)
target_compile_options(hummbox_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)

if(HUMMBOX_SANITIZE)
  # float-cast-overflow: a NaN or an out-of-range float turned into an integer (not in "undefined").
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order.
function(hummbox_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# hummbox_library(NAME SOURCES... [DEPS ...]): one library per folder.
function(hummbox_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE hummbox_warnings ${ARG_DEPS})
endfunction()

# hummbox_test(NAME SOURCES... DEPS ...): one GoogleTest program, its cases registered with CTest.
function(hummbox_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE hummbox_warnings ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
