# Precompiled headers, one per set of compile flags: every file of a target
# parses the C++ library's headers (about 2 s here) and a test file GoogleTest
# and GoogleMock's too (2.5 s more), most of what a file costs to compile. Each
# set is compiled once and reused by every target built with the same flags.

# The C++ library's headers that most files include.
set(FOLIO_STANDARD_HEADERS
  <algorithm> <array> <atomic> <cstdint> <cstdio> <cstring> <filesystem> <functional> <map>
  <memory> <mutex> <optional> <set> <span> <sstream> <stdexcept> <string> <string_view> <vector>)

set(FOLIO_PRECOMPILED_HEADERS_SOURCE ${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cpp)

# A target that only holds the precompiled HEADERS, built in the flags of the
# folder it is made in.
function(folio_precompiled_headers target)
  add_library(${target} OBJECT ${FOLIO_PRECOMPILED_HEADERS_SOURCE})
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# Every target of DIRECTORY and the folders below it that has no precompiled
# headers yet reuses those of PCH_TARGET; a header made with other flags is
# refused (GCC's -Winvalid-pch, an error in CI), so a target built as
# position-independent code is left out. With GOOGLETEST, only the targets
# that link GoogleTest.
function(folio_reuse_precompiled_headers directory pch_target)
  cmake_parse_arguments(PARSE_ARGV 2 reuse "GOOGLETEST" "" "")
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR target STREQUAL pch_target)
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(position_independent ${target} POSITION_INDEPENDENT_CODE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(own OR reused OR position_independent OR (reuse_GOOGLETEST AND NOT links MATCHES "GTest::"))
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch_target})
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    folio_reuse_precompiled_headers(${subdirectory} ${pch_target} ${ARGN})
  endforeach()
endfunction()
