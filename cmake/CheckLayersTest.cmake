# Shows that the layer check passes a tree that keeps to its link graph and
# names each include against it. Run by CTest as "layer_check_finds_violations":
#
#   cmake -DWORK_DIR=<scratch folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/layers.cmake [[
set(CORVANE_LIBRARIES "Low;LowQt;High")
set(Low_FOLDERS "low")
set(Low_LINKS "Low")
set(LowQt_FOLDERS "low/qt")
set(LowQt_LINKS "LowQt;Low")
set(High_FOLDERS "high")
set(High_LINKS "High;Low")
]])
file(WRITE ${WORK_DIR}/low/Low.hpp "#pragma once\n#include <string>\n")
file(WRITE ${WORK_DIR}/low/Low.cpp "#include \"low/Low.hpp\"\n")
file(WRITE ${WORK_DIR}/high/High.hpp "#pragma once\n#include \"low/Low.hpp\"\n")
file(WRITE ${WORK_DIR}/high/High.cpp "#include \"high/High.hpp\"\n")
# A folder inside another library's folder belongs to its own library.
file(WRITE ${WORK_DIR}/low/qt/View.hpp "#pragma once\n#include \"low/Low.hpp\"\n")
file(WRITE ${WORK_DIR}/low/qt/View.cpp "#include \"low/qt/View.hpp\"\n")
# Tests may link any layer.
file(WRITE ${WORK_DIR}/low/tests/LowTests.cpp "#include \"high/High.hpp\"\n")

function(run_check expect_ok)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -DRULES=${WORK_DIR}/layers.cmake -P ${check}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "a tree that keeps to its layers failed the check:\n${output}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "a tree with upward includes passed the check:\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run_check(TRUE)

# An upward include, spelled from the root and relative to the file.
file(WRITE ${WORK_DIR}/low/Up.hpp "#pragma once\n#include \"high/High.hpp\"\n")
file(WRITE ${WORK_DIR}/low/Up.cpp "#include \"low/Up.hpp\"\n  #  include \"../high/High.hpp\"\n")
# And from a folder into the library of a folder inside it.
file(WRITE ${WORK_DIR}/low/Down.cpp "#include \"low/qt/View.hpp\"\n")
run_check(FALSE)
foreach(expected
    "low/Up.hpp: includes high/High.hpp of High, which Low does not link"
    "low/Up.cpp: includes high/High.hpp of High, which Low does not link"
    "low/Down.cpp: includes low/qt/View.hpp of LowQt, which Low does not link"
    "3 include\\(s\\) against the library graph")
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "the check did not report \"${expected}\":\n${output}")
  endif()
endforeach()
if(output MATCHES "LowTests")
  message(FATAL_ERROR "the check bound a test:\n${output}")
endif()
