# The desktop app: the `sealdrop` executable over the app library (start-up, settings,
# permissions, the embedded page and window icon).

set(SEALDROP_UI_DIST "${PROJECT_SOURCE_DIR}/ui/dist" CACHE PATH
    "The page's web build, embedded into the executable")
set(SEALDROP_WINDOW_ICON "${PROJECT_SOURCE_DIR}/resources/window_icon.rgba" CACHE FILEPATH
    "The 32x32 window icon as raw RGBA bytes")

# Build-time tool: the page's files, Brotli-compressed, as a C++ source.
add_executable(sealdrop_embed ${PROJECT_SOURCE_DIR}/tools/embed/embed.cpp)
target_link_libraries(sealdrop_embed PRIVATE PkgConfig::BROTLI)

set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
# Re-globbed on every build, so a new page build (new hashed names) is picked up.
file(GLOB_RECURSE ui_dist_files CONFIGURE_DEPENDS "${SEALDROP_UI_DIST}/*")
add_custom_command(
  OUTPUT ${generated_dir}/embedded_assets.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}
  COMMAND sealdrop_embed ${SEALDROP_UI_DIST} ${generated_dir}/embedded_assets.cpp embedded_assets
  # index.html named on its own: without a page build, the build stops here by name.
  DEPENDS sealdrop_embed ${SEALDROP_UI_DIST}/index.html ${ui_dist_files}
  COMMENT "Embedding the page's build from ${SEALDROP_UI_DIST}"
  VERBATIM)

if(NOT EXISTS "${SEALDROP_WINDOW_ICON}")
  message(FATAL_ERROR "The window icon ${SEALDROP_WINDOW_ICON} is missing "
                      "(32x32 raw RGBA bytes, 4096 bytes).")
endif()
add_custom_command(
  OUTPUT ${generated_dir}/window_icon.cpp
  COMMAND ${CMAKE_COMMAND} -DINPUT=${SEALDROP_WINDOW_ICON} -DOUTPUT=${generated_dir}/window_icon.cpp
          -P ${PROJECT_SOURCE_DIR}/src/embed_icon.cmake
  DEPENDS ${SEALDROP_WINDOW_ICON} ${PROJECT_SOURCE_DIR}/src/embed_icon.cmake
  COMMENT "Embedding the window icon"
  VERBATIM)

add_library(sealdrop_app STATIC
  lib/run.cpp
  lib/command_line.cpp
  lib/app_settings.cpp
  lib/locale.cpp
  lib/permissions.cpp
  ${generated_dir}/embedded_assets.cpp
  ${generated_dir}/window_icon.cpp)
target_link_libraries(sealdrop_app PUBLIC sealdrop_shell_gtk sealdrop_core sealdrop_version)
target_include_directories(sealdrop_app PUBLIC ${generated_dir})

add_executable(sealdrop main.cpp)
target_link_libraries(sealdrop PRIVATE sealdrop_app sealdrop_wipe_on_free)
set_target_properties(sealdrop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

set(linux_resources ${PROJECT_SOURCE_DIR}/resources/linux)
# The desktop entry, metainfo, MIME type and icons share the application identifier, so that
# desktops tie the window, the menu entry and the ".enc" files together.
set(app_id app.sealdrop.sealdrop)

# Manual pages are installed gzipped, without a name or time stamp in the header (-n), so
# that the same source always gives the same bytes.
add_custom_command(
  OUTPUT ${generated_dir}/sealdrop.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${linux_resources}/sealdrop.1 ${generated_dir}/sealdrop.1
  COMMAND gzip -9nf ${generated_dir}/sealdrop.1
  DEPENDS ${linux_resources}/sealdrop.1
  COMMENT "Compressing the manual page"
  VERBATIM)
# Its Chinese translation, installed as Debian installs translated pages (man/zh_CN/man1).
add_custom_command(
  OUTPUT ${generated_dir}/zh_CN/sealdrop.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/zh_CN
  COMMAND ${CMAKE_COMMAND} -E copy ${linux_resources}/zh_CN/sealdrop.1 ${generated_dir}/zh_CN/sealdrop.1
  COMMAND gzip -9nf ${generated_dir}/zh_CN/sealdrop.1
  DEPENDS ${linux_resources}/zh_CN/sealdrop.1
  COMMENT "Compressing the Chinese manual page"
  VERBATIM)
add_custom_target(sealdrop_manpage ALL DEPENDS ${generated_dir}/sealdrop.1.gz
                                               ${generated_dir}/zh_CN/sealdrop.1.gz)

install(TARGETS sealdrop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated_dir}/sealdrop.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated_dir}/zh_CN/sealdrop.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
install(FILES ${linux_resources}/${app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_resources}/${app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${linux_resources}/${app_id}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${app_id}.xml)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${app_id}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${app_id}.svg)
# The images the metainfo's screenshot addresses point at, as they were taken.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/screenshots/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/sealdrop/screenshots FILES_MATCHING PATTERN "*.png")
