# Every folder of src/ is one static library of all its sources, so a new file needs no
# CMake edit. A folder without sources yet becomes an interface library.
function(ridiri_folder_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB _qrc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(_src)
    add_library(${name} STATIC ${_src} ${_hdr} ${_qrc})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# A GoogleTest executable of the given sources.
function(ridiri_test_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE ridiri_testsupport ridiri_resources GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE RIDIRI_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                             RIDIRI_DEVSIM="$<TARGET_FILE:ridiri-devsim>"
                                             RIDIRI_APP="$<TARGET_FILE:ridiri>")
  add_dependencies(${name} ridiri-devsim ridiri)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# One GoogleTest executable per folder of tests/: every source of the folder but those named
# after EXCLUDE (which the folder builds into an executable of their own).
function(ridiri_folder_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "EXCLUDE")
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_x ${_arg_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  if(NOT _src)
    return()
  endif()
  ridiri_test_executable(${name} ${_src})
endfunction()
