// The launcher's identity, shared by the context and the commands that report or compare it.
#pragma once

#include "build_version.h"

namespace kovalt::identity {

inline constexpr const char* product_name = "KOVALT ORSKA";
inline constexpr const char* version = build_version;  // the build's KOVALT_VERSION
inline constexpr const char* app_identifier = "com.kovaltorska.launcher";  // names the data folder

}  // namespace kovalt::identity
