# Warnings every target of the project is built with; CI turns them into errors.
add_library(folio_warnings INTERFACE)
target_compile_options(folio_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wimplicit-fallthrough)
if(FOLIO_WARNINGS_AS_ERRORS)
  target_compile_options(folio_warnings INTERFACE -Werror)
  # GCC 12 reports out-of-bounds copies inside std::vector's own growth that
  # cannot happen (they depend on how much it inlines at -O2 and -O3). They
  # stay visible as warnings; the address sanitizer build checks real bounds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(folio_warnings INTERFACE
      -Wno-error=array-bounds -Wno-error=stringop-overflow)
  endif()
endif()
link_libraries(folio_warnings)
