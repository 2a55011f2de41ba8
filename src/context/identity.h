// The launcher's identity, shared by the context and the commands that report or compare it.
#pragma once

namespace kovalt::identity {

inline constexpr const char* product_name = "KOVALT ORSKA";
inline constexpr const char* version = "0.2.1";
inline constexpr const char* app_identifier = "com.kovaltorska.launcher";  // names the data folder

}  // namespace kovalt::identity
