# Manual pages: written in scdoc (docs/man/*.scd), made into man(7) pages (and their
# gzipped form, which is what gets installed) at build time.
find_program(CWX_SCDOC scdoc)
set(cwx_manual_pages)
if(CWX_SCDOC)
  file(GLOB cwx_manual_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.scd)
  foreach(source ${cwx_manual_sources})
    get_filename_component(page ${source} NAME_WE)       # CWXTools.1.scd -> CWXTools
    get_filename_component(named ${source} NAME)
    string(REGEX REPLACE "\\.scd$" "" page_file ${named}) # CWXTools.1
    set(out ${CMAKE_BINARY_DIR}/man/${page_file})
    add_custom_command(OUTPUT ${out} ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "'${CWX_SCDOC}' < '${source}' > '${out}'"
      COMMAND gzip -9nf -k ${out}
      DEPENDS ${source} COMMENT "Manual page ${page_file}" VERBATIM)
    list(APPEND cwx_manual_pages ${out})
  endforeach()
  add_custom_target(manuals ALL DEPENDS ${cwx_manual_pages})
else()
  message(WARNING "scdoc not found: the manual pages are not made (Debian package scdoc)")
endif()
