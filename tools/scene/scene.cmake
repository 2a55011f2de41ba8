# Generates the page's scene data (scene.js) and the application icons from tools/scene/.
# The generator needs the system Python with numpy, Pillow and fontTools (deps/debian-packages.txt),
# so the Debian interpreter is preferred over any other python3 on the PATH.
find_program(KOVALT_SCENE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KOVALT_SCENE_PYTHON)
  find_program(KOVALT_SCENE_PYTHON NAMES python3 REQUIRED)
endif()

file(GLOB KOVALT_SCENE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.py
  ${CMAKE_CURRENT_LIST_DIR}/console_places.json)
set(KOVALT_SCENE_INPUTS
  ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/oswald/files/oswald-latin-300-normal.woff
  ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/oswald/files/oswald-cyrillic-300-normal.woff
  ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/oswald/files/oswald-latin-500-normal.woff
  ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/oswald/files/oswald-cyrillic-500-normal.woff
  ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/oswald/files/oswald-latin-700-normal.woff
  ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/oswald/files/oswald-cyrillic-700-normal.woff
  /usr/share/fonts/truetype/paratype/PTN57F.ttf
  /usr/share/fonts/truetype/paratype/PTN77F.ttf)

# Generating takes minutes and gives the same bytes for the same sources, so a second build of the same
# tree (the test command's Windows build after its Linux one) may take the files another build made.
set(KOVALT_SCENE_FROM "" CACHE PATH
  "Generated folder of another build of this same source tree whose scene.js and icons/ are copied instead of generated")

set(KOVALT_SCENE_FILES scene.js icons/32x32.png icons/128x128.png icons/128x128@2x.png icons/icon.ico icons/window.png)
list(TRANSFORM KOVALT_SCENE_FILES PREPEND ${KOVALT_GENERATED_DIR}/ OUTPUT_VARIABLE KOVALT_SCENE_OUTPUTS)
if(KOVALT_SCENE_FROM)
  list(TRANSFORM KOVALT_SCENE_FILES PREPEND ${KOVALT_SCENE_FROM}/ OUTPUT_VARIABLE KOVALT_SCENE_COPIED)
  add_custom_command(
    OUTPUT ${KOVALT_SCENE_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${KOVALT_SCENE_FROM}/icons ${KOVALT_GENERATED_DIR}/icons
    COMMAND ${CMAKE_COMMAND} -E copy ${KOVALT_SCENE_FROM}/scene.js ${KOVALT_GENERATED_DIR}/scene.js
    DEPENDS ${KOVALT_SCENE_COPIED}
    COMMENT "Copying the scene data and icons from ${KOVALT_SCENE_FROM}"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${KOVALT_SCENE_OUTPUTS}
    COMMAND ${KOVALT_SCENE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/generate.py ${KOVALT_GENERATED_DIR}
    DEPENDS ${KOVALT_SCENE_SOURCES} ${KOVALT_SCENE_INPUTS}
    COMMENT "Generating the scene data and icons"
    VERBATIM)
endif()
add_custom_target(scene_data DEPENDS ${KOVALT_SCENE_OUTPUTS})
