// The web-view shell on Linux: a GTK window with a WebKitGTK view. Pages come from the embedded files
// under the scheme kovalt://localhost/; the page's calls arrive through a script message handler and are
// answered, like events, by running a line of script in the page on the GTK thread.
#include "platform/web_shell.h"

#include "platform/linux/gtk_thread.h"
#include "platform/browser_options.h"
#include "platform/page_bridge.h"
#include "platform/page_origin.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <vector>

namespace kovalt::platform {

namespace {

// Scheme of the embedded pages, registered as secure and CORS-enabled in create_window.
constexpr const char* kScheme = "kovalt";
// Delay between destroying the window and quitting the loop in end_loop.
constexpr guint kStorageFlushMs = 300;
// How long a page may take to send its first message before its process is taken for stalled. A software
// GL driver can stall a starting page's process for good (a frame that its rasterizer never finishes),
// and no GPU watchdog ends it there. The page then loads again in a new process, given twice as long.
constexpr guint kFirstPageStartSeconds = 120;

// Owns the single window, its view and the web context; create_window builds them, run drives
// gtk_main until end_loop quits it, and the PageBridge carries page messages to on_invoke and
// sends events and replies back through run_in_page.
class GtkWebShell final : public WebShell {
 public:
  explicit GtkWebShell(ShellSettings settings)
      : settings_(std::move(settings)),
        bridge_(settings_.on_invoke, kWebKitPageOrigin,
                PageView{[](std::function<void()> fn) {
                           // Deferred rather than posted, so the bridge's work never runs inside
                           // the caller's own frame, even on the GTK thread.
                           defer_to_gtk_thread(std::move(fn));
                           return true;
                         },
                         [this](const std::string& script) { run_in_page(script); }, [this] { begin_drag(); }}) {}

  std::optional<PrimaryMonitor> primary_monitor() override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Without a primary monitor the first one is used; with none at all there is no value.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    // Sizes are given in device pixels: a 1920x1080 logical monitor at scale 2 gives 3840x2160 and
    // scale 2.0.
    const int scale = gdk_monitor_get_scale_factor(monitor);
    return PrimaryMonitor{static_cast<std::uint32_t>(geometry.width * scale),
                          static_cast<std::uint32_t>(geometry.height * scale), static_cast<double>(scale)};
  }

  bool create_window(const WindowEntry& entry, const std::string& browser_args, std::optional<LogicalSize> size,
                     std::string& error) override {
    // A shell has one window; a second call fails with an error text.
    if (window_) {
      error = "the window already exists";
      return false;
    }
    label_ = entry.label;
    const BrowserOptions options = browser_options_of(browser_args);
    // The inspector is read from the environment when WebKit starts its processes, so set it first.
    if (options.debugging_port)
      g_setenv("WEBKIT_INSPECTOR_HTTP_SERVER", ("127.0.0.1:" + std::to_string(*options.debugging_port)).c_str(),
               TRUE);

    const std::string storage = settings_.storage_dir.string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", storage.c_str(), "base-cache-directory", (storage + "/cache").c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // Every kovalt: request reaches on_scheme_request with this shell as data, so the shell must
    // outlive the context.
    webkit_web_context_register_uri_scheme(context_, kScheme, &GtkWebShell::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The bridge script is injected only into the top frame of pages whose address starts with our
    // origin, before the page's own scripts.
    const std::string allowed = std::string(kWebKitPageOrigin) + "*";
    const gchar* allow[] = {allowed.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        bridge_.page_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // Messages posted to the handler named kovalt reach on_script_message; the signal is connected
    // before the handler is registered.
    g_signal_connect(content, "script-message-received::kovalt", G_CALLBACK(&GtkWebShell::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(content, "kovalt");

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_webgl(web_settings, TRUE);
    webkit_settings_set_enable_developer_extras(web_settings, options.debugging_port.has_value());
    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
        "autoplay", options.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content, "settings", web_settings, "website-policies", policies,
                                         nullptr));
    g_object_unref(content);
    g_object_unref(web_settings);
    g_object_unref(policies);

    // Colour bytes 0 to 255 become GDK's 0 to 1 range: 255 gives 1.0 and 51 gives 0.2.
    const GdkRGBA background{entry.background.r / 255.0, entry.background.g / 255.0, entry.background.b / 255.0,
                             entry.background.a / 255.0};
    webkit_web_view_set_background_color(view_, &background);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, entry.title.c_str());
    gtk_window_set_decorated(window_, entry.decorations);
    // A size from the caller wins over the entry's; fractions are dropped by the cast to int.
    const LogicalSize inner = size.value_or(LogicalSize{entry.width, entry.height});
    const int width = static_cast<int>(inner.width), height = static_cast<int>(inner.height);
    gtk_window_set_default_size(window_, width, height);
    if (!entry.resizable) {
      // A fixed size request holds the view at its size when the window cannot be resized.
      gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
      gtk_window_set_resizable(window_, FALSE);
    }
    if (!entry.maximizable) {
      // Tells the window manager not to offer maximising (GDK_FUNC_ALL inverts the listed functions).
      g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         gdk_window_set_functions(gtk_widget_get_window(widget),
                                                  GdkWMFunction(GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE | GDK_FUNC_RESIZE));
                       }),
                       nullptr);
    }
    if (entry.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    // The window behind the view gets the same colour as the view's background.
    apply_black_window_background(background);
    if (settings_.window_icon_png) set_icon(*settings_.window_icon_png);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Unsetting the drag destination stops the view from taking dropped files or data.
    if (!entry.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       // Closing the window ends the loop with code 0 unless end_loop already ran.
                       static_cast<GtkWebShell*>(self)->end_loop(0);
                     }),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       // The bridge learns of each committed load, which marks a new document in
                       // the view.
                       if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkWebShell*>(self)->bridge_.page_loaded();
                     }),
                     this);
    page_uri_ = std::string(kWebKitPageOrigin) + entry.page;
    webkit_web_view_load_uri(view_, page_uri_.c_str());
    // The first start gets 120 s; each stalled start reloads and waits twice as long, 240 s, then
    // 480 s.
    watch_page_start(kFirstPageStartSeconds);
    gtk_widget_show_all(GTK_WIDGET(window_));
    return true;
  }

  int run() override {
    // A shell asked to end before run is called returns at once without entering the loop.
    if (!ended_) gtk_main();
    return exit_code_;
  }

  void minimize_main_window() override {
    post_to_gtk_thread([this] {
      if (window_) gtk_window_iconify(window_);
    });
  }

  bool request_exit(int code) override {
    // Always true, since the exit is only queued; the loop ends on the GTK thread.
    post_to_gtk_thread([this, code] { end_loop(code); });
    return true;
  }

  void emit(const std::string& event, const nlohmann::json& payload) override { bridge_.emit(event, payload); }

  void run_on_window_thread(std::function<void()> fn) override { post_to_gtk_thread(std::move(fn)); }

 private:
  bool showing_own_page() const {
    const gchar* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    // Checked against the view's current address, so a page navigated elsewhere counts as foreign.
    return uri && is_own_page(uri, kWebKitPageOrigin);
  }

  // Replaces the page's process when the page has sent nothing within `seconds`.
  void watch_page_start(guint seconds) {
    page_start_limit_ = seconds;
    g_timeout_add_seconds(
        seconds,
        [](gpointer self_ptr) -> gboolean {
          auto* self = static_cast<GtkWebShell*>(self_ptr);
          // After end_loop clears view_ the timer does nothing; a page that has sent a message is
          // left alone.
          if (self->view_ && !self->page_spoke_) {
            // A page that never committed has nothing to reload: it is loaded by its address.
            webkit_web_view_terminate_web_process(self->view_);
            webkit_web_view_load_uri(self->view_, self->page_uri_.c_str());
            // page_start_limit_ holds the current limit, so each retry doubles the last one.
            self->watch_page_start(self->page_start_limit_ * 2);
          }
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // Script runs only in our own page: events and replies never reach a page of another origin.
  void run_in_page(const std::string& script) {
    if (!showing_own_page()) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  void end_loop(int code) {
    // Only the first request sets the exit code; later ones are ignored.
    if (ended_) return;
    ended_ = true;
    exit_code_ = code;
    // Before gtk_main runs there is no loop to quit; run then sees ended_ and skips it.
    if (gtk_main_level() == 0) return;
    // Closing the page first lets WebKit write what the page stored; the loop then ends a moment later.
    if (window_) {
      GtkWidget* window = GTK_WIDGET(window_);
      // Cleared first, so later queued calls such as minimize or begin_drag find no window.
      window_ = nullptr;
      view_ = nullptr;
      gtk_widget_destroy(window);
    }
    g_timeout_add(kStorageFlushMs, [](gpointer) -> gboolean {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
  }

  void apply_black_window_background(const GdkRGBA& color) {
    GtkCssProvider* css = gtk_css_provider_new();
    gchar* rgba = gdk_rgba_to_string(&color);
    // E.g. an opaque black colour gives the rule window { background-color: rgb(0,0,0); }.
    const std::string rule = std::string("window { background-color: ") + rgba + "; }";
    g_free(rgba);
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }

  void set_icon(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The PNG is decoded through a pixbuf loader; when writing or closing fails, the loader is
    // still closed and no icon is set.
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window_, icon);
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<GtkWebShell*>(self_ptr);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    // A URI that maps to no asset path, or a path the assets callback does not provide, finishes
    // as not found.
    const auto path = asset_path_of(uri, kWebKitPageOrigin);
    std::optional<std::string> body;
    if (path) body = self->settings_.assets(*path);
    if (!body) {
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    const gint64 length = static_cast<gint64>(body->size());
    // The body moves to the heap and GBytes deletes it along with the bytes, so the stream can
    // outlive this call.
    auto* owned = new std::string(std::move(*body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, length, std::string(content_type_of(*path)).c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self_ptr) {
    auto* self = static_cast<GtkWebShell*>(self_ptr);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Only string messages from the main window while it shows our own page are taken; others are
    // dropped without a reply.
    if (!jsc_value_is_string(value) || self->label_ != self->settings_.main_window_label ||
        !self->showing_own_page())
      return;
    gchar* text = jsc_value_to_string(value);
    const std::string message(text);
    g_free(text);
    // Any accepted message counts as the page having started, so the stall watch no longer
    // replaces its process.
    self->page_spoke_ = true;
    self->bridge_.take_message(message, *self);
  }

  void begin_drag() {
    if (!window_) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0, y = 0;
    // The pointer's screen position is where the move starts, with button 1 as the pressed one.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  }

  // The assets callback, storage folder, icon and main window label are read from these settings
  // later.
  ShellSettings settings_;
  // Built in the constructor with PageView callbacks that capture this.
  PageBridge bridge_;
  // Label of the created window; messages are taken only when it equals the main window's label.
  std::string label_;
  // Address loaded at creation and reloaded by the stall watch.
  std::string page_uri_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  // Set by the first end_loop; it stops run from entering the loop and makes later end_loop calls
  // return early.
  bool ended_ = false;
  int exit_code_ = 0;
  // Set by the first accepted message and never cleared.
  bool page_spoke_ = false;
  // How long the current stall watch waits, doubled on each retry.
  guint page_start_limit_ = 0;
};

}  // namespace

std::unique_ptr<WebShell> WebShell::create(ShellSettings settings, std::string& error) {
  // GTK must start before any window exists; without a display no shell is made and error says
  // why.
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "cannot open the display";
    return nullptr;
  }
  return std::make_unique<GtkWebShell>(std::move(settings));
}

}  // namespace kovalt::platform
