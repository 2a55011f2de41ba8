# The Windows launcher's own parts: the WebView2 loader DLL beside the executable (the SDK itself comes in
# through webview2.cmake with the platform layer) and the executable's resources (icon group, manifest,
# version resource), made from the build's own values.
enable_language(RC)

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
