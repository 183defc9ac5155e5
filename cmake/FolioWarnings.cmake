# Warnings every target of the project is built with; CI turns them into errors.
add_library(folio_warnings INTERFACE)
target_compile_options(folio_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wimplicit-fallthrough)
if(FOLIO_WARNINGS_AS_ERRORS)
  target_compile_options(folio_warnings INTERFACE -Werror)
endif()
# GCC 12 reports out-of-bounds copies inside std::string's and std::vector's
# own code that cannot happen (they depend on how much it inlines at -O1 and
# above), and with precompiled headers it no longer keeps them inside the
# library's headers. Clang's builds keep their bounds warnings, as errors, and
# the address sanitizer checks the real bounds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(folio_warnings INTERFACE -Wno-array-bounds -Wno-stringop-overflow)
endif()
link_libraries(folio_warnings)
