# tuk_install_pkgconfig(TEMPLATE): installs the pkg-config file made from
# TEMPLATE (NAME.pc.in) as lib/pkgconfig/NAME.pc. The template writes its
# prefix as @TUK_PC_PREFIX@; that is filled in when the package is installed,
# with the prefix it is installed to (`cmake --install build --prefix P`
# included), so the file names plain absolute paths and pkg-config prints
# -I/P/include, not a path through lib/pkgconfig/../.. that is wrong as soon
# as the library folder is two levels deep (lib/x86_64-linux-gnu).
function(tuk_install_pkgconfig template)
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.pc\\.in$" "" name ${name})
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc.install)
  set(TUK_PC_PREFIX "@TUK_PC_PREFIX@")
  configure_file(${template} ${stage} @ONLY)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc)
  install(CODE "
    get_filename_component(TUK_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    configure_file(\"${stage}\" \"${output}\" @ONLY)")
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
