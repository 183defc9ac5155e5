# Warnings every target of the project is built with; CI turns them into errors.
add_library(folio_warnings INTERFACE)
target_compile_options(folio_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wimplicit-fallthrough)
if(FOLIO_WARNINGS_AS_ERRORS)
  target_compile_options(folio_warnings INTERFACE -Werror)
endif()
link_libraries(folio_warnings)
