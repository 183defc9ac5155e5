# What `cmake --install` puts where: the two programs and folio's window
# module, their manual pages, documents and bash completions, the sample book, the
# desktop entry, its icon and the AppStream metainfo.
#
# The manual pages and the desktop entry name the sample book's folder. That
# folder depends on the prefix of the install, which cpack chooses itself
# (/usr for a Debian package) and `cmake --install --prefix` may change, so
# the path is filled in when installing, not when configuring.
set(FOLIO_APP_ID "org.example.folio" CACHE STRING
    "AppStream component id, reverse-DNS; the desktop entry is named after it")
set(FOLIO_SAMPLE_BOOK_DIR ${CMAKE_INSTALL_DATADIR}/folio/tour)
# Where the sample book's folder stands in files filled in at install time.
set(FOLIO_SAMPLE_BOOK_TOKEN "@SAMPLEBOOK@")
set(FOLIO_STAGE_DIR ${PROJECT_BINARY_DIR}/install-stage)

# Installs TEMPLATE (a file of the build) into DESTINATION as NAME, with the
# sample book's installed folder in place of FOLIO_SAMPLE_BOOK_TOKEN;
# gzipped (-9n, as Debian wants manual pages) with GZIP.
function(folio_install_with_sample_book template destination name)
  cmake_parse_arguments(PARSE_ARGV 3 arg "GZIP" "" "")
  set(staged ${FOLIO_STAGE_DIR}/${name})
  set(compress "")
  if(arg_GZIP)
    set(compress "
      execute_process(COMMAND gzip -9 -n -f \"${staged}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"gzip failed on ${staged}\")
      endif()")
    set(staged ${staged}.gz)
  endif()
  install(CODE "
    cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX OUTPUT_VARIABLE prefix)
    cmake_path(APPEND prefix \"${FOLIO_SAMPLE_BOOK_DIR}\" OUTPUT_VARIABLE book)
    file(READ \"${template}\" text)
    string(REPLACE \"${FOLIO_SAMPLE_BOOK_TOKEN}\" \"\${book}\" text \"\${text}\")
    file(WRITE \"${FOLIO_STAGE_DIR}/${name}\" \"\${text}\")${compress}")
  install(FILES ${staged} DESTINATION ${destination})
endfunction()

install(TARGETS folio folio-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS folio_window LIBRARY DESTINATION ${FOLIO_MODULE_DIR})
if(FOLIO_BUILD_WEB)
  install(FILES ${FOLIO_WEB_DIR}/page.html ${FOLIO_WEB_DIR}/page_layout.js
          ${FOLIO_WEB_DIR}/reader_aids.js ${FOLIO_WEB_DIR}/front_end.js ${FOLIO_WEB_DIR}/icon.svg
          ${FOLIO_WEB_DIR}/folio-viewer.js ${FOLIO_WEB_DIR}/folio-viewer.wasm
          DESTINATION ${FOLIO_WEB_VIEWER_INSTALL_DIR})
endif()

# Manual pages: scdoc sources in docs/man, roff at build time.
find_program(SCDOC scdoc REQUIRED)
set(FOLIO_SAMPLE_BOOK ${FOLIO_SAMPLE_BOOK_TOKEN})
foreach(page folio.1 folio-pack.1)
  set(source ${PROJECT_BINARY_DIR}/man/${page}.scd)
  set(roff ${PROJECT_BINARY_DIR}/man/${page})
  configure_file(docs/man/${page}.scd ${source} @ONLY)
  add_custom_command(
    OUTPUT ${roff}
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC} -DSOURCE=${source} -DOUTPUT=${roff}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing the manual page ${page}")
  list(APPEND FOLIO_MAN_PAGES ${roff})
  folio_install_with_sample_book(${roff} ${CMAKE_INSTALL_MANDIR}/man1 ${page} GZIP)
endforeach()
add_custom_target(folio-man-pages ALL DEPENDS ${FOLIO_MAN_PAGES})

# The book file's layout, the manifest's keys and the JSON of inspect and
# check, which the programs' help names by this place.
install(FILES docs/data-format.md docs/manifest.md docs/inspect-json.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES packaging/completions/folio packaging/completions/folio-pack
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The sample book: its manifest, pictures and tour script, and its data built
# by this folio-pack. The book keeps the viewer's time stamp, which is older
# than its sources, so the build step's own output is a stamp file.
set(FOLIO_SAMPLE_DATA ${PROJECT_BINARY_DIR}/sample-book/data)
file(GLOB FOLIO_SAMPLE_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/tour/pictures/*.png)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/sample-book/built
  BYPRODUCTS ${FOLIO_SAMPLE_DATA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/sample-book
  # Its converted pictures are kept in the build folder, not the user's cache.
  COMMAND ${CMAKE_COMMAND} -E env XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/cache
    $<TARGET_FILE:folio-pack> build ${PROJECT_SOURCE_DIR}/examples/tour/book.toml
    -o ${FOLIO_SAMPLE_DATA}
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/sample-book/built
  DEPENDS folio-pack ${PROJECT_SOURCE_DIR}/examples/tour/book.toml ${FOLIO_SAMPLE_PICTURES}
  COMMENT "Building the sample book")
add_custom_target(folio-sample-book ALL DEPENDS ${PROJECT_BINARY_DIR}/sample-book/built)
install(FILES examples/tour/book.toml examples/tour/demo.script ${FOLIO_SAMPLE_DATA}
        DESTINATION ${FOLIO_SAMPLE_BOOK_DIR})
install(FILES ${FOLIO_SAMPLE_PICTURES} DESTINATION ${FOLIO_SAMPLE_BOOK_DIR}/pictures)

# The desktop entry opens a book handed to it; with none, it starts in the
# sample book's folder and so opens that.
configure_file(packaging/folio.desktop.in ${PROJECT_BINARY_DIR}/packaging/folio.desktop @ONLY)
folio_install_with_sample_book(${PROJECT_BINARY_DIR}/packaging/folio.desktop
                               ${CMAKE_INSTALL_DATADIR}/applications ${FOLIO_APP_ID}.desktop)
configure_file(packaging/folio.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${FOLIO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${FOLIO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(FOLIO_ICON_FILE ${PROJECT_BINARY_DIR}/packaging/folio.svg)
add_subdirectory(packaging/icon)
install(FILES ${FOLIO_ICON_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
