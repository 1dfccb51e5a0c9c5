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
add_custom_target(sealdrop_cli_manpage ALL DEPENDS ${cli_manpage}.gz)

install(TARGETS sealdrop-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${cli_manpage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
