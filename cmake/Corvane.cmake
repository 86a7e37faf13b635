# Sources are collected by folder so that adding a file never needs a build
# file edit; CONFIGURE_DEPENDS makes a new file show up on the next build.

# corvane_sources(<out-var> <dir>...): every .cpp below the folders, except
# those in tests/ folders and in qt/ folders (the GUI toolkit's code goes only
# into the targets that link it).
function(corvane_sources out)
  set(found)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(FILTER files EXCLUDE REGEX "/(tests|qt)/")
    list(APPEND found ${files})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# _corvane_test_executable(<name> <dir>): the test executable from
# <dir>/tests/*.cpp with the folders tests look for; none while the folder
# holds no tests yet. The caller tells by `if(TARGET <name>)`.
function(_corvane_test_executable name dir)
  file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp")
  if(NOT files)
    return()
  endif()
  add_executable(${name} ${files})
  target_compile_definitions(${name} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata"
    CORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}"
    CORVANE_BIN_DIR="${CORVANE_BIN_DIR}")
endfunction()

# corvane_add_tests(<name> <dir> <libs>...): one GoogleTest executable from
# <dir>/tests/*.cpp, registered with CTest. Nothing happens while the folder
# holds no tests yet.
function(corvane_add_tests name dir)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  _corvane_test_executable(${name} ${dir})
  if(NOT TARGET ${name})
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endfunction()

# corvane_add_qt_tests(<name> <dir> <libs>...): the twin of corvane_add_tests
# for widget code. The tests share one main (CorvaneQtTestMain) that creates
# the QApplication and gives Qt a private runtime folder, and run on Qt's
# offscreen platform.
function(corvane_add_qt_tests name dir)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  _corvane_test_executable(${name} ${dir})
  if(NOT TARGET ${name})
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN} CorvaneQtTestMain GTest::gtest GTest::gmock Qt6::Test)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# corvane_layer_check(): after every target is defined, writes which project
# folders each library owns and which libraries it links (directly, or through
# a dependency's public links), and registers the CTest test "layer_check",
# which fails when a library's sources include a header of a library it does
# not link. Tests and programs are not bound by it.
function(corvane_layer_check)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  _corvane_targets(targets ${PROJECT_SOURCE_DIR})
  set(libraries)
  set(rules "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|OBJECT|MODULE)_LIBRARY$")
      continue()
    endif()
    _corvane_target_folders(${target} folders)
    if(NOT folders)
      continue()
    endif()
    _corvane_link_closure(${target} links)
    list(APPEND libraries ${target})
    string(APPEND rules "set(${target}_FOLDERS \"${folders}\")\nset(${target}_LINKS \"${target};${links}\")\n")
  endforeach()
  set(file "${PROJECT_BINARY_DIR}/layers.cmake")
  file(CONFIGURE OUTPUT "${file}" CONTENT "set(CORVANE_LIBRARIES \"${libraries}\")\n${rules}" @ONLY)
  add_test(NAME layer_check
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DRULES=${file}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  add_test(NAME layer_check_finds_violations
    COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${PROJECT_BINARY_DIR}/layer-check-test
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayersTest.cmake)
endfunction()

# Every target defined in <dir> and the folders below it.
function(_corvane_targets out dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _corvane_targets(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The project folders (relative paths) that hold the target's sources.
function(_corvane_target_folders target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  set(folders)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(GET path PARENT_PATH folder)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE inside)
    if(inside AND NOT folder STREQUAL PROJECT_SOURCE_DIR)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
      list(APPEND folders ${relative})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The project libraries the target links: all of its own links, then the
# public links of those, transitively. Private links of a dependency
# ($<LINK_ONLY:...>) give no headers and are left out.
function(_corvane_link_closure target out)
  get_target_property(type ${target} TYPE)
  set(queue)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND queue ${direct})
    endif()
  endif()
  get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
  if(public)
    list(APPEND queue ${public})
  endif()
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()
