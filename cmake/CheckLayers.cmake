# The layer check: a library's sources may include only its own headers and
# those of the libraries it links, so the link graph the build files state is
# the one the code has. Run by CTest as "layer_check":
#
#   cmake -DSOURCE_DIR=<project> -DRULES=<build>/layers.cmake -P CheckLayers.cmake
#
# RULES sets CORVANE_LIBRARIES and, per library, <name>_FOLDERS (the project
# folders holding its sources) and <name>_LINKS (itself and every library it
# links). A file or header belongs to the library with the deepest folder
# holding it; headers of no library (system, tests) are not checked.
cmake_minimum_required(VERSION 3.25)
include(${RULES})

# Sets <out> to the library owning the project-relative <path>, or "".
function(owner path out)
  set(best "")
  set(bestLength -1)
  foreach(library IN LISTS CORVANE_LIBRARIES)
    foreach(folder IN LISTS ${library}_FOLDERS)
      string(LENGTH "${folder}" length)
      string(FIND "${path}" "${folder}/" at)
      if(at EQUAL 0 AND length GREATER bestLength)
        set(best ${library})
        set(bestLength ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(violations 0)
set(checked 0)
foreach(library IN LISTS CORVANE_LIBRARIES)
  foreach(folder IN LISTS ${library}_FOLDERS)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
      ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.h)
    list(FILTER files EXCLUDE REGEX "(^|/)tests/")
    foreach(file IN LISTS files)
      owner(${file} fileOwner)
      if(NOT fileOwner STREQUAL library)
        continue() # a deeper folder of another library, checked there
      endif()
      math(EXPR checked "${checked} + 1")
      cmake_path(GET file PARENT_PATH here)
      file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
        if(EXISTS ${SOURCE_DIR}/${here}/${included})
          cmake_path(APPEND here ${included} OUTPUT_VARIABLE header)
          cmake_path(NORMAL_PATH header)
        elseif(EXISTS ${SOURCE_DIR}/${included})
          set(header ${included})
        else()
          continue()
        endif()
        owner(${header} headerOwner)
        if(headerOwner AND NOT headerOwner IN_LIST ${library}_LINKS)
          message(SEND_ERROR
            "${file}: includes ${header} of ${headerOwner}, which ${library} does not link")
          math(EXPR violations "${violations} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "layer check: ${violations} include(s) against the library graph")
endif()
message(STATUS "layer check: ${checked} files of ${CORVANE_LIBRARIES} include only what their library links")
