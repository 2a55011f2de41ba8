# The Windows launcher's own parts: the WebView2 shell (SDK header, loader DLL beside the executable) and
# the executable's resources (icon group, manifest, version resource), made from the build's own values.
include(${CMAKE_CURRENT_LIST_DIR}/webview2.cmake)
enable_language(RC)
target_link_libraries(kovalt_platform PUBLIC kovalt_webview2)

set(KOVALT_PRODUCT_NAME "KOVALT ORSKA")
set(KOVALT_ICON_FILE ${KOVALT_GENERATED_DIR}/icons/icon.ico)
set(KOVALT_MANIFEST_FILE ${CMAKE_SOURCE_DIR}/src/platform/windows/launcher.manifest)
configure_file(${CMAKE_SOURCE_DIR}/src/platform/windows/launcher.rc.in ${KOVALT_GENERATED_DIR}/launcher.rc @ONLY)
set_source_files_properties(${KOVALT_GENERATED_DIR}/launcher.rc PROPERTIES
  OBJECT_DEPENDS "${KOVALT_ICON_FILE};${KOVALT_MANIFEST_FILE}")
target_sources(KovaltOrska PRIVATE ${KOVALT_GENERATED_DIR}/launcher.rc)
add_dependencies(KovaltOrska scene_data)  # the icons are generated with the scene
add_custom_command(TARGET KovaltOrska POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KOVALT_WEBVIEW2_LOADER} $<TARGET_FILE_DIR:KovaltOrska>)
