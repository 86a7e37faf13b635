# Sources are collected by folder so that adding a file never needs a build
# file edit; CONFIGURE_DEPENDS makes a new file show up on the next build.

# corvane_sources(<out-var> <dir>...): every .cpp below the folders, except
# those in tests/ folders and in qt/ folders (the widget code, built apart).
function(corvane_sources out)
  set(found)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(FILTER files EXCLUDE REGEX "/tests/")
    list(FILTER files EXCLUDE REGEX "/qt/")
    list(APPEND found ${files})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvane_add_tests(<name> <dir> <libs>...): one GoogleTest executable from
# <dir>/tests/*.cpp, registered with CTest. Nothing happens while the folder
# holds no tests yet.
function(corvane_add_tests name dir)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp")
  if(NOT files)
    return()
  endif()
  add_executable(${name} ${files})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata"
    CORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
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
  file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/tests/*.cpp")
  if(NOT files)
    return()
  endif()
  add_executable(${name} ${files})
  target_link_libraries(${name} PRIVATE ${ARGN} CorvaneQtTestMain GTest::gtest GTest::gmock Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata"
    CORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
