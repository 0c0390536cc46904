# Every folder of src/ is one static library of all its sources, so a new file needs no
# CMake edit. A folder without sources yet becomes an interface library.
#
#   ridiri_folder_library(<name> [USES <folder>...] [LIBS <library>...])
#
# USES names the folders of src/ whose headers this folder's own files include: its direct
# dependencies, the one place where they are stated. The layer test reads the lists from here
# and fails on an include of a folder not listed and on a listed folder that no file includes.
# LIBS are outside libraries (Qt, threads) whose headers the folder's own headers show; they
# pass on to users.
#
# The layers hold at compile time: a folder's library offers its users an include root that
# holds that folder alone (a link named after it under the build tree). Of the folders it uses
# it passes on only those its own headers include, since a user compiles those headers too;
# the others it links PRIVATE, so their roots do not pass on. A file sees its own folder, the
# folders its CMakeLists names and what their headers need; including any other fails to
# compile. Static libraries still pass their link dependencies on, which is what linking needs.
function(ridiri_folder_library name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "USES;LIBS")
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_root ${PROJECT_BINARY_DIR}/include_roots/${_folder})
  file(MAKE_DIRECTORY ${_root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_folder} SYMBOLIC)

  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB _qrc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # Which of the used folders the headers include ("folder/..."); a header edit can change
  # that, so CMake reads the headers again whenever one changes.
  set(_shown)
  foreach(_h ${_hdr})
    file(STRINGS ${_h} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z_]+/")
    foreach(_l ${_lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z_]+)/.*" "\\1" _f "${_l}")
      if(_f IN_LIST _arg_USES)
        list(APPEND _shown ${_f})
      endif()
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_hdr})
  set(_private)
  set(_public)
  foreach(_u ${_arg_USES})
    if(_u IN_LIST _shown)
      list(APPEND _public ridiri_${_u})
    else()
      list(APPEND _private ridiri_${_u})
    endif()
  endforeach()
  if(_src)
    add_library(${name} STATIC ${_src} ${_hdr} ${_qrc})
    target_include_directories(${name} PUBLIC ${_root})
    target_link_libraries(${name} PRIVATE ${_private} PUBLIC ${_public} ${_arg_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_root})
    target_link_libraries(${name} INTERFACE ${_public} ${_arg_LIBS})
  endif()
  set_property(TARGET ${name} PROPERTY RIDIRI_USES "${_arg_USES}")
  set_property(GLOBAL APPEND PROPERTY RIDIRI_FOLDERS ${_folder})
  set_property(GLOBAL PROPERTY RIDIRI_USES_${_folder} "${_arg_USES}")
endfunction()

# The libraries a test of <folder> compiles against: the folder's own and every folder below
# it, through the USES lists (a test sets up and resets state of the folders under the one it
# tests, which that folder may reach only through the folders it uses).
function(ridiri_folder_view out folder)
  set(_todo ${folder})
  set(_seen)
  while(_todo)
    list(POP_FRONT _todo _f)
    if(_f IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_f})
    get_property(_uses GLOBAL PROPERTY RIDIRI_USES_${_f})
    list(APPEND _todo ${_uses})
  endwhile()
  list(TRANSFORM _seen PREPEND ridiri_ OUTPUT_VARIABLE _libs)
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()

# A GoogleTest executable of the given sources that sees the folders named after FOLDERS
# (with every folder below each) and nothing above them. Tests that see platform get the test
# support with the program's fonts and file helpers; those below it the support that
# needs Qt alone. DEVSIM links the simulated devices and names their program in RIDIRI_DEVSIM;
# PROGRAM names the built program in RIDIRI_APP. Only tests that say so wait for those builds.
function(ridiri_test_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "DEVSIM;PROGRAM" "" "FOLDERS;SOURCES")
  add_executable(${name} ${_arg_SOURCES})
  set(_libs)
  set(_platform OFF)
  foreach(_f ${_arg_FOLDERS})
    ridiri_folder_view(_view ${_f})
    list(APPEND _libs ${_view})
    if(ridiri_platform IN_LIST _view)
      set(_platform ON)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _libs)
  if(_platform)
    list(APPEND _libs ridiri_testsupport)
  else()
    list(APPEND _libs ridiri_testsupport_qt)
  endif()
  target_link_libraries(${name} PRIVATE ${_libs} ridiri_resources GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE RIDIRI_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(_arg_DEVSIM)
    target_link_libraries(${name} PRIVATE ridiri_devsim)
    target_compile_definitions(${name} PRIVATE RIDIRI_DEVSIM="$<TARGET_FILE:ridiri-devsim>")
    add_dependencies(${name} ridiri-devsim)
  endif()
  if(_arg_PROGRAM)
    target_compile_definitions(${name} PRIVATE RIDIRI_APP="$<TARGET_FILE:ridiri>")
    add_dependencies(${name} ridiri)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# One GoogleTest executable per folder of tests/ named after a folder of src/: every source of
# the folder but those named after EXCLUDE (which the folder builds into an executable of their
# own). DEVSIM and PROGRAM as for ridiri_test_executable.
function(ridiri_folder_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "DEVSIM;PROGRAM" "" "EXCLUDE")
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_x ${_arg_EXCLUDE})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
  endforeach()
  if(NOT _src)
    return()
  endif()
  set(_opts)
  if(_arg_DEVSIM)
    list(APPEND _opts DEVSIM)
  endif()
  if(_arg_PROGRAM)
    list(APPEND _opts PROGRAM)
  endif()
  ridiri_test_executable(${name} ${_opts} FOLDERS ${_folder} SOURCES ${_src})
endfunction()
