# The libraries beside the core (the shell, PNG files, outline text) are built
# and installed alike: versioned as the core is, finding an installed shared
# libtuk beside themselves, exported as tuk::<name> in an export set of their
# own that tukConfig.cmake includes when the component is asked for.

# tuk_add_component(TARGET NAME SOURCE...): the library TARGET, known to
# programs as tuk::NAME, linking the core publicly.
function(tuk_add_component target name)
  add_library(${target} ${ARGN})
  add_library(tuk::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION} SOVERSION ${TUK_SOVERSION})
  # Installed shared, it finds libtuk beside itself, whatever the program's
  # own search path says.
  if(APPLE)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "@loader_path")
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  target_link_libraries(${target} PUBLIC tuk::tuk)
endfunction()

# tuk_install_component(TARGET EXPORT_SET PC_TEMPLATE [HEADER...]): installs
# the library, its headers under include/tuk, its CMake export set and its
# pkg-config file.
function(tuk_install_component target export_set pc_template)
  install(TARGETS ${target} EXPORT ${export_set}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(ARGN)
    install(FILES ${ARGN} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tuk)
  endif()
  install(EXPORT ${export_set} NAMESPACE tuk::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tuk)
  tuk_install_pkgconfig(${pc_template})
endfunction()
