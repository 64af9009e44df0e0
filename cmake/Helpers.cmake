# Adds every direct sub-folder of the current folder that has a CMakeLists.txt, so that a
# new subsystem or test folder needs no edit of a shared file.
# QUILL_ONLY_FOLDERS (a list, empty by default) limits that to the named folders, for a
# partial build while other folders are being worked on.
set(QUILL_ONLY_FOLDERS "" CACHE STRING "Only these test, bench and fuzz sub-folders (empty: all)")
function(quill_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(QUILL_ONLY_FOLDERS AND NOT child IN_LIST QUILL_ONLY_FOLDERS)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# quill_library_sources(<var> <folder>): the *.cpp and *.c files of a library's folder and
# of its sub-folders, however deep, except those of a sub-folder with a CMakeLists.txt of
# its own (a library nested in this one's folder, such as engine/ui). So a new folder of
# the engine core (src/engine/world/) is part of quill_engine without a CMake edit.
function(quill_library_sources out folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(nested_folder ${list_file} DIRECTORY)
    list(FILTER found EXCLUDE REGEX "^${nested_folder}/")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# quill_link_tree(<source folder> <link>): one library's folder in an include root. A
# folder with no library nested in it is one link; a folder holding a nested library
# (a sub-folder with a CMakeLists.txt of its own, such as engine/ui) becomes a real folder
# of links to everything else in it, so that the parent does not see the nested library
# and the nested library, given the parent's folder, does not see its siblings.
function(quill_link_tree source link)
  file(GLOB_RECURSE nested ${source}/*/CMakeLists.txt)
  if(NOT nested)
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${link})
  # A new file or folder beside the nested library reconfigures, so that it is linked.
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source} ${source}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${source}/${child} AND EXISTS ${source}/${child}/CMakeLists.txt)
      continue()
    elseif(IS_DIRECTORY ${source}/${child})
      quill_link_tree(${source}/${child} ${link}/${child})
    else()
      file(CREATE_LINK ${source}/${child} ${link}/${child} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# quill_add_library(NAME quill_<folder> [DEPS quill_...] [LIBS third-party...]
#                   [PRIVATE_LIBS ...] [PRIVATE_INCLUDES ...])
# One subsystem folder as one library: every *.cpp and *.c in the calling folder and its
# sub-folders that are no library of their own (quill_library_sources).
#
# DEPS names the quill libraries this one may use. They must already exist, so the order
# of add_subdirectory() in src/CMakeLists.txt is the layer order and no dependency can run
# upwards or round in a circle.
#
# Each library compiles against an include root of its own, a folder in the build tree
# holding symbolic links to its own source folder and to the folders of its DEPS (and of
# theirs), instead of the shared src/ folder. "#include "host/Settings.h"" from a library
# that may not use host therefore fails to compile, even when only inline code is used.
# A library nested in another's folder (engine/ui, engine/tween, lua/pb) is cut out of the
# parent's folder in every root that may not use it (quill_link_tree): the engine core
# does not see engine/ui, and engine/ui sees the core but not engine/tween.
# Code outside src/ (tests, benches, fuzzers, apps) sees the roots of what it links.
#
# The archive is linked whole wherever quill_<folder> is linked, so that the binding files'
# self-registration (X_lua.cpp, reached by no other code) stays in every program. Linkers
# see quill_<folder>_code; everyone else links quill_<folder>.
function(quill_add_library)
  cmake_parse_arguments(L "" "NAME" "DEPS;LIBS;PRIVATE_LIBS;PRIVATE_INCLUDES" ${ARGN})
  if(NOT L_NAME MATCHES "^quill_")
    message(FATAL_ERROR "quill_add_library: library names start with quill_ (got ${L_NAME})")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})

  set(folders ${folder})
  foreach(dep ${L_DEPS})
    get_property(known GLOBAL PROPERTY QUILL_LIBRARY_${dep}_FOLDERS SET)
    if(NOT known)
      message(FATAL_ERROR
        "${L_NAME} (src/${folder}) declares ${dep}, which is not a library below it. "
        "A library may use only libraries added before it in src/CMakeLists.txt; "
        "a call that must go up goes through a hook the higher library registers (README).")
    endif()
    get_property(dep_folders GLOBAL PROPERTY QUILL_LIBRARY_${dep}_FOLDERS)
    list(APPEND folders ${dep_folders})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  set_property(GLOBAL PROPERTY QUILL_LIBRARY_${L_NAME}_FOLDERS ${folders})
  set_property(GLOBAL APPEND PROPERTY QUILL_LIBRARIES ${L_NAME})
  set_property(GLOBAL PROPERTY QUILL_LIBRARY_${L_NAME}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY QUILL_LIBRARY_${L_NAME}_DEPS ${L_DEPS})

  # The include root: links made afresh at every configure, so a dropped dependency
  # disappears from it.
  set(root ${PROJECT_BINARY_DIR}/include-roots/${L_NAME})
  file(REMOVE_RECURSE ${root})
  foreach(f ${folders})
    # A library nested in another's folder (engine/ui in engine) is linked into the
    # parent's folder when it is allowed, after the parent (the list is sorted).
    get_filename_component(parent ${root}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    quill_link_tree(${PROJECT_SOURCE_DIR}/src/${f} ${root}/${f})
  endforeach()

  quill_library_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT sources)
    # A folder waiting for its first source file (or with headers only) is still a
    # library in the graph; an empty unit keeps it an ordinary archive.
    set(sources ${PROJECT_BINARY_DIR}/include-roots/empty.cpp)
    if(NOT EXISTS ${sources})
      file(WRITE ${sources} "// A library whose folder has no source file yet.\n")
    endif()
  endif()
  set(code ${L_NAME}_code)
  add_library(${code} STATIC ${sources})
  target_include_directories(${code} PUBLIC ${root} PRIVATE ${L_PRIVATE_INCLUDES})
  target_link_libraries(${code} PUBLIC ${L_DEPS} ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  add_library(${L_NAME} INTERFACE)
  target_link_libraries(${L_NAME} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${code}>")
endfunction()

# quill_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest program registered with CTest.
function(quill_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # GoogleTest and the standard headers every test file includes are parsed once per test
  # program instead of once per file.
  target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h> <string> <vector> <memory>
                            <functional> <filesystem> <map> <optional>)
  # gcc 12 does not silence its warnings inside the standard library's headers when they
  # come from a precompiled header, and its known false -Warray-bounds and
  # -Wstringop-overflow inside std::string's copy (gcc bug 105651) then show in tests that
  # concatenate strings. The sanitizer build checks the tests' bounds for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${T_NAME} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()

  target_compile_definitions(${T_NAME} PRIVATE QUILL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# quill_add_bench(NAME name SOURCES ... LIBS ...): one Google Benchmark program.
function(quill_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endfunction()

# quill_add_fuzzer(NAME name SOURCES ... LIBS ...): one libFuzzer program.
function(quill_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
endfunction()

# The whole client (the top library and so every one below it); the runner and tests
# that start the client link this.
set(QUILL_CLIENT_LIBS quill_client)
