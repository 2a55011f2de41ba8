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

set(KOVALT_SCENE_JS ${KOVALT_GENERATED_DIR}/scene.js)
set(KOVALT_ICON_DIR ${KOVALT_GENERATED_DIR}/icons)
add_custom_command(
  OUTPUT ${KOVALT_SCENE_JS}
         ${KOVALT_ICON_DIR}/32x32.png ${KOVALT_ICON_DIR}/128x128.png ${KOVALT_ICON_DIR}/128x128@2x.png
         ${KOVALT_ICON_DIR}/icon.ico ${KOVALT_ICON_DIR}/window.png
  COMMAND ${KOVALT_SCENE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/generate.py ${KOVALT_GENERATED_DIR}
  DEPENDS ${KOVALT_SCENE_SOURCES} ${KOVALT_SCENE_INPUTS}
  COMMENT "Generating the scene data and icons"
  VERBATIM)
add_custom_target(scene_data DEPENDS
  ${KOVALT_SCENE_JS} ${KOVALT_ICON_DIR}/32x32.png ${KOVALT_ICON_DIR}/128x128.png ${KOVALT_ICON_DIR}/128x128@2x.png
  ${KOVALT_ICON_DIR}/icon.ico ${KOVALT_ICON_DIR}/window.png)
