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

# quill_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest program registered with CTest.
function(quill_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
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

# Every subsystem's objects with the libraries they need; tests and the runner link this.
set(QUILL_CLIENT_LIBS quill_client)
