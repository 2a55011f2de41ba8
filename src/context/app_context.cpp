#include "context/app_context.h"

#include "context/identity.h"
#include "deployment.h"

namespace kovalt {

AppContext build_app_context(const AssetTable& assets) {
  AppContext context;
  context.identity = Identity{
      .product_name = identity::product_name,
      .main_program = "KovaltOrska",
      .version = identity::version,
      .identifier = identity::app_identifier,
      .package_name = "kovalt-launcher",
      .frontend_folder = "../ui",
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"},
  };

  platform::WindowEntry main;
  main.label = "main";
  main.page = "index.html";
  main.title = identity::product_name;
  main.width = 1280;
  main.height = 720;
  main.create = false;  // made by the setup step, which may shrink it first
  main.center = true;
  main.resizable = false;
  main.maximizable = false;
  main.decorations = false;  // the page draws its own title-bar buttons and drag strip
  main.drag_drop = false;
  main.background = {0, 0, 0, 255};
  main.additional_browser_args =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";
  context.windows.push_back(std::move(main));

  context.updater = UpdaterSettings{
      .insecure_transport_allowed = true,
      .endpoints = {std::string("https://") + deployment::site_host + "/launcher/latest.json",
                    std::string("http://") + deployment::storage_host + "/launcher/latest.json"},
      .pubkey = deployment::update_pubkey,
      .install_mode = "quiet",
  };
  context.page_access = PageAccess{.window_label = "main", .local_pages_only = true};
  context.assets = &assets;
  // The window icon is the same drawing as the bundle icons, packed with the page when it was generated.
  context.window_icon_png = assets.lookup("/icons/window.png");
  return context;
}

}  // namespace kovalt
