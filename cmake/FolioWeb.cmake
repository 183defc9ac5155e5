# The viewer in WebAssembly (web/), built with Debian's Emscripten as an
# external project, so that folio-pack web can pack it right after a normal
# build. Debian's Emscripten finds its own JavaScript modules (acorn, ...)
# only through NODE_PATH when the node on the PATH is not Debian's.
option(FOLIO_BUILD_WEB "Build the viewer for the browser (needs emscripten)" ON)
# The web viewer does not depend on how this build compiles (it is Emscripten's
# own release build), so a further build of the same sources may take the one
# another build folder made: the test command's sanitizer builds take the
# default build's.
set(FOLIO_WEB_VIEWER_FROM "" CACHE PATH
  "The web/ folder of another build of these sources, whose viewer is taken instead of building one")

set(FOLIO_WEB_DIR ${CMAKE_BINARY_DIR}/web)
if(FOLIO_BUILD_WEB AND FOLIO_WEB_VIEWER_FROM)
  set(FOLIO_WEB_DIR ${FOLIO_WEB_VIEWER_FROM})
  if(NOT EXISTS ${FOLIO_WEB_DIR}/folio-viewer.wasm)
    message(FATAL_ERROR "No web viewer in ${FOLIO_WEB_DIR}: build that folder first")
  endif()
  add_custom_target(folio_web)
elseif(FOLIO_BUILD_WEB)
  find_file(FOLIO_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
    PATHS /usr/share/emscripten/cmake/Modules/Platform NO_DEFAULT_PATH)
  if(NOT FOLIO_EMSCRIPTEN_TOOLCHAIN)
    message(FATAL_ERROR "The web viewer needs Emscripten (Debian package emscripten); "
                        "or configure with -DFOLIO_BUILD_WEB=OFF")
  endif()
  include(ExternalProject)
  set(FOLIO_EMSCRIPTEN_ENV ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  ExternalProject_Add(folio_web
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/web
    BINARY_DIR ${FOLIO_WEB_DIR}
    CMAKE_COMMAND ${FOLIO_EMSCRIPTEN_ENV} ${CMAKE_COMMAND}
    CMAKE_ARGS
      -G ${CMAKE_GENERATOR}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_TOOLCHAIN_FILE=${FOLIO_EMSCRIPTEN_TOOLCHAIN}
      -DFOLIO_WARNINGS_AS_ERRORS=${FOLIO_WARNINGS_AS_ERRORS}
    BUILD_COMMAND ${FOLIO_EMSCRIPTEN_ENV} ${CMAKE_COMMAND} --build ${FOLIO_WEB_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endif()
