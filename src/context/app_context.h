// The launcher's fixed description of itself: identity, the one window, the page's files and access,
// and the updater's settings. Built once at start-up and read-only afterwards.
#pragma once

#include "context/asset_table.h"
#include "platform/web_shell.h"

#include <optional>
#include <string>
#include <vector>

namespace kovalt {

struct Identity {
  std::string product_name;
  std::string main_program;
  std::string version;
  std::string identifier;  // names the per-user data folder
  std::string package_name;
  std::string frontend_folder;
  std::vector<std::string> bundle_icons;
};

struct UpdaterSettings {
  bool insecure_transport_allowed = false;  // plain-HTTP endpoints are accepted
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 of the minisign public key file
  std::string install_mode;
};

// Which pages may use the bridge: the local pages of one window.
struct PageAccess {
  std::string window_label;
  bool local_pages_only = true;
};

struct AppContext {
  Identity identity;
  std::vector<platform::WindowEntry> windows;
  UpdaterSettings updater;
  PageAccess page_access;
  const AssetTable* assets = nullptr;
  std::optional<std::string> window_icon_png;
};

AppContext build_app_context(const AssetTable& assets);

}  // namespace kovalt
