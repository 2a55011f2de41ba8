# Packs every file of ui/ (and the generated scene data) into the asset table linked into the launcher.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(packer_dir ${CMAKE_BINARY_DIR}/host-tools/pack_assets)
  ExternalProject_Add(kovalt_pack_assets
    SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
    BINARY_DIR ${packer_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${packer_dir}/kovalt_pack_assets)
  set(packer ${packer_dir}/kovalt_pack_assets)
else()
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/tools/pack_assets)
  set(packer $<TARGET_FILE:kovalt_pack_assets>)
endif()

file(GLOB_RECURSE KOVALT_UI_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/ui ${CMAKE_SOURCE_DIR}/ui/*)
set(pack_args)
set(pack_inputs)
foreach(file IN LISTS KOVALT_UI_FILES)
  list(APPEND pack_args "/${file}=${CMAKE_SOURCE_DIR}/ui/${file}")
  list(APPEND pack_inputs ${CMAKE_SOURCE_DIR}/ui/${file})
endforeach()
if(TARGET scene_data)
  # The window icon rides along: Linux executables carry no icon resource of their own.
  list(APPEND pack_args "/scene.js=${KOVALT_GENERATED_DIR}/scene.js"
                        "/icons/window.png=${KOVALT_GENERATED_DIR}/icons/window.png")
  list(APPEND pack_inputs ${KOVALT_GENERATED_DIR}/scene.js ${KOVALT_GENERATED_DIR}/icons/window.png scene_data)
endif()

set(asset_dir ${KOVALT_GENERATED_DIR}/assets)
add_custom_command(
  OUTPUT ${asset_dir}/assets.bin ${asset_dir}/asset_index.cpp ${asset_dir}/asset_blob.S
  COMMAND ${packer} ${asset_dir} ${pack_args}
  DEPENDS kovalt_pack_assets ${pack_inputs}
  COMMENT "Packing the page files"
  VERBATIM)
set_source_files_properties(${asset_dir}/asset_blob.S PROPERTIES OBJECT_DEPENDS ${asset_dir}/assets.bin)
set(KOVALT_ASSET_SOURCES ${asset_dir}/asset_index.cpp ${asset_dir}/asset_blob.S)
