# sealdrop-cli: the file jobs from a terminal or a script. Linked against the core only, so it
# starts without GTK or WebKit and runs where there is no display.

add_library(sealdrop_cli STATIC
  cli/options.cpp
  cli/password_source.cpp
  cli/byte_figures.cpp
  cli/progress_line.cpp
  cli/report.cpp
  cli/shell_quote.cpp
  cli/fd_write.cpp
  cli/conflict_prompt.cpp
  cli/jobs.cpp
  cli/i18n.cpp
)
target_include_directories(sealdrop_cli PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sealdrop_cli PUBLIC sealdrop_core PRIVATE sealdrop_version)

add_executable(sealdrop-cli cli/main.cpp)
target_link_libraries(sealdrop-cli PRIVATE sealdrop_cli sealdrop_wipe_on_free)
set_target_properties(sealdrop-cli PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# Gzipped without a name or time stamp in the header, as the app's own page.
set(cli_manpage ${CMAKE_CURRENT_BINARY_DIR}/generated/sealdrop-cli.1)
add_custom_command(
  OUTPUT ${cli_manpage}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/linux/sealdrop-cli.1 ${cli_manpage}
  COMMAND gzip -9nf ${cli_manpage}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/linux/sealdrop-cli.1
  COMMENT "Compressing the command line's manual page"
  VERBATIM)
# The Chinese translation goes where Debian puts translated pages: man/zh_CN/man1, read by
# man under a zh_CN locale; the English original stays in man/man1.
set(cli_manpage_zh ${CMAKE_CURRENT_BINARY_DIR}/generated/zh_CN/sealdrop-cli.1)
add_custom_command(
  OUTPUT ${cli_manpage_zh}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/zh_CN
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/linux/zh_CN/sealdrop-cli.1
          ${cli_manpage_zh}
  COMMAND gzip -9nf ${cli_manpage_zh}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/linux/zh_CN/sealdrop-cli.1
  COMMENT "Compressing the command line's Chinese manual page"
  VERBATIM)
add_custom_target(sealdrop_cli_manpage ALL DEPENDS ${cli_manpage}.gz ${cli_manpage_zh}.gz)

install(TARGETS sealdrop-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${cli_manpage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${cli_manpage_zh}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)

# The English texts: po/en.po compiled into the gettext catalog the program reads. In the
# build tree it sits in locale/ beside the program; installed, in share/locale.
find_package(Gettext REQUIRED)
set(cli_catalog ${PROJECT_BINARY_DIR}/locale/en/LC_MESSAGES/sealdrop-cli.mo)
add_custom_command(
  OUTPUT ${cli_catalog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/locale/en/LC_MESSAGES
  COMMAND ${GETTEXT_MSGFMT_EXECUTABLE} --check -o ${cli_catalog} ${PROJECT_SOURCE_DIR}/po/en.po
  DEPENDS ${PROJECT_SOURCE_DIR}/po/en.po
  COMMENT "Compiling the command line's English catalog"
  VERBATIM)
add_custom_target(sealdrop_cli_catalog ALL DEPENDS ${cli_catalog})
add_dependencies(sealdrop-cli sealdrop_cli_catalog)
install(FILES ${cli_catalog} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES)

# `cmake --build --preset default --target sealdrop_cli_pot` writes po/sealdrop-cli.pot
# afresh from the texts the sources mark; po/en.po is then brought up to it with msgmerge.
find_program(XGETTEXT_EXECUTABLE xgettext)
if(XGETTEXT_EXECUTABLE)
  add_custom_target(
    sealdrop_cli_pot
    COMMAND ${CMAKE_COMMAND} -DXGETTEXT=${XGETTEXT_EXECUTABLE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DOUTPUT=${PROJECT_SOURCE_DIR}/po/sealdrop-cli.pot -P ${PROJECT_SOURCE_DIR}/po/make-pot.cmake
    COMMENT "Extracting the command line's texts into po/sealdrop-cli.pot"
    VERBATIM)
endif()
