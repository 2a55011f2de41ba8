# The Windows build's libraries: the prefixes that scripts/install-windows-deps.sh cross-built from Debian's
# source packages, and the header-only nlohmann-json and Asio of the machine's Debian packages.
set(KOVALT_WINDOWS_DEPS "$ENV{KOVALT_WINDOWS_DEPS}" CACHE PATH "Cache folder of the cross-built dependencies")
if(NOT KOVALT_WINDOWS_DEPS)
  set(KOVALT_WINDOWS_DEPS /var/cache/kovalt-windows-deps CACHE PATH "" FORCE)
endif()
if(NOT EXISTS ${KOVALT_WINDOWS_DEPS}/windows-deps.cmake)
  message(FATAL_ERROR "No cross-built dependencies in ${KOVALT_WINDOWS_DEPS}: run scripts/install-windows-deps.sh")
endif()
include(${KOVALT_WINDOWS_DEPS}/windows-deps.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KOVALT_WINDOWS_DEPS}/windows-deps.cmake)

list(APPEND CMAKE_FIND_ROOT_PATH ${KOVALT_WINDOWS_DEPS_PREFIXES})
list(APPEND CMAKE_PREFIX_PATH ${KOVALT_WINDOWS_DEPS_PREFIXES})
set(pkg_config_dirs)
foreach(prefix IN LISTS KOVALT_WINDOWS_DEPS_PREFIXES)
  list(APPEND pkg_config_dirs ${prefix}/lib/pkgconfig)
endforeach()
list(JOIN pkg_config_dirs ":" pkg_config_dirs)
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(OPENSSL_USE_STATIC_LIBS TRUE)

find_path(KOVALT_HEADER_ONLY_DIR nlohmann/json.hpp REQUIRED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KOVALT_HEADER_ONLY_DIR})
add_library(Asio::asio INTERFACE IMPORTED)
set_target_properties(Asio::asio PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KOVALT_HEADER_ONLY_DIR}
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")
