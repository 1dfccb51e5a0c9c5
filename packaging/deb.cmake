# The Debian package: `cpack -G DEB` in a build tree (tools/package.sh does it all) gives
# sealdrop_<version>_amd64.deb with the app, its desktop files and the Debian documents.

include(GNUInstallDirs)
set(debian_dir ${CMAKE_CURRENT_LIST_DIR}/debian)
set(debian_generated ${PROJECT_BINARY_DIR}/packaging)

# The changelog goes in gzipped without a name or time stamp in the header. The version has
# no Debian revision (the project packages itself), so Debian names it changelog.gz.
add_custom_command(
  OUTPUT ${debian_generated}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${debian_generated}
  COMMAND ${CMAKE_COMMAND} -E copy ${debian_dir}/changelog ${debian_generated}/changelog
  COMMAND gzip -9nf ${debian_generated}/changelog
  DEPENDS ${debian_dir}/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(sealdrop_debian_docs ALL DEPENDS ${debian_generated}/changelog.gz)
install(FILES ${debian_dir}/copyright ${debian_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sealdrop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The sealdrop developers")
set(CPACK_PACKAGE_CONTACT "The sealdrop developers <packages@sealdrop.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt files with a password")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${debian_dir}/description)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # sealdrop_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://sealdrop.app)
# Library packages come from dpkg-shlibdeps; the page's Chinese texts need a CJK font, which
# no library asks for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
