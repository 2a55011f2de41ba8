# The WebView2 SDK of the Windows build, as scripts/restore-webview2.sh restored it: its header used as it
# is, and the loader DLL (x64) copied beside the launcher. Defines the interface target kovalt_webview2 and
# KOVALT_WEBVIEW2_LOADER.
file(READ ${CMAKE_SOURCE_DIR}/deps/webview2/webview2-sdk.csproj project_text)
string(REGEX MATCH "Microsoft.Web.WebView2\" Version=\"\\[([0-9.]+)\\]" _ "${project_text}")
set(KOVALT_WEBVIEW2_VERSION ${CMAKE_MATCH_1})
if(DEFINED ENV{KOVALT_WINDOWS_DEPS})
  set(windows_deps_default $ENV{KOVALT_WINDOWS_DEPS})
else()
  set(windows_deps_default /var/cache/kovalt-windows-deps)
endif()
set(KOVALT_WEBVIEW2_DIR ${windows_deps_default}/nuget/microsoft.web.webview2/${KOVALT_WEBVIEW2_VERSION}/build/native
  CACHE PATH "build/native folder of the restored WebView2 SDK")
if(NOT EXISTS ${KOVALT_WEBVIEW2_DIR}/include/WebView2.h)
  message(FATAL_ERROR "WebView2 SDK ${KOVALT_WEBVIEW2_VERSION} not found in ${KOVALT_WEBVIEW2_DIR}: "
                      "run scripts/restore-webview2.sh")
endif()
set(KOVALT_WEBVIEW2_LOADER ${KOVALT_WEBVIEW2_DIR}/x64/WebView2Loader.dll)

# The SDK header includes <EventToken.h>, which mingw spells in lower case.
set(shim_dir ${CMAKE_BINARY_DIR}/webview2-include)
file(WRITE ${shim_dir}/EventToken.h "#include <eventtoken.h>\n")

# The oldest runtime the build works with is the one the SDK was made for.
file(STRINGS ${KOVALT_WEBVIEW2_DIR}/include/WebView2EnvironmentOptions.h target_line
  REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
string(REGEX MATCH "L\"[0-9.]+\"" target_version "${target_line}")

add_library(kovalt_webview2 INTERFACE)
target_include_directories(kovalt_webview2 SYSTEM INTERFACE ${KOVALT_WEBVIEW2_DIR}/include ${shim_dir})
target_compile_definitions(kovalt_webview2 INTERFACE KOVALT_WEBVIEW2_TARGET_VERSION=${target_version})
target_link_libraries(kovalt_webview2 INTERFACE ole32 uuid shlwapi user32 gdi32)
