#pragma once
// A GTK window holding one WebKit web view: the GTK side of shell::Window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/window/find_bar.h"
#include "shell/gtk/window/token_presenter.h"
#include "shell/gtk/window/window_host.h"
#include "shell/window.h"
#include "shell/window_spec.h"

namespace shell::gtk {

class GtkShellWindow : public Window, public std::enable_shared_from_this<GtkShellWindow> {
 public:
  // Main thread only. The web view is already configured; the window takes it in.
  // `page_titles` is the program's handler of page titles, if it has one; it outlives the window.
  GtkShellWindow(WindowHost& host, const WindowSpec& spec, GObjectPtr<WebKitWebView> view,
                 const PageTitleHandler& page_titles);
  ~GtkShellWindow() override;

  // Connects the signals and shows the window when its WindowSpec asks for it. Main thread only.
  void attach(const WindowSpec& spec);

  const std::string& label() const override { return label_; }

  util::Status show() override;
  util::Status hide() override;
  util::Status close() override;
  util::Status set_focus() override;
  util::Status request_attention() override;
  util::Status set_focus_with_token(const std::string& activation_token) override;
  util::Status minimize() override;
  util::Status unminimize() override;
  util::Status maximize() override;
  util::Status unmaximize() override;
  util::Status set_fullscreen(bool fullscreen) override;
  util::Status set_decorated(bool decorated) override;
  util::Status set_resizable(bool resizable) override;
  util::Status set_always_on_top(bool on_top) override;
  util::Status set_title(const std::string& title) override;
  util::Status set_theme(std::optional<Theme> theme) override;
  util::Status set_inner_size(PhysicalSize size) override;
  util::Status set_outer_position(PhysicalPosition position) override;
  util::Status start_dragging() override;
  util::Status toggle_devtools() override;
  void when_fullscreen_is(bool wanted, std::function<void(util::Status)> done) override;

  util::Result<bool> is_visible() override;
  util::Result<bool> is_fullscreen() override;
  util::Result<bool> is_minimized() override;
  util::Result<bool> is_maximized() override;
  util::Result<bool> is_decorated() override;
  util::Result<bool> is_resizable() override;
  util::Result<Theme> theme() override;
  util::Result<PhysicalSize> inner_size() override;
  util::Result<PhysicalPosition> outer_position() override;
  util::Result<std::string> url() override;
  util::Result<bool> is_always_on_top() override;

  util::Status paste_as_plain_text() override;
  util::Status show_find_bar() override;
  util::Status print_page() override;
  util::Status call_page_function(std::string body, std::vector<PageArgument> arguments) override;
  void clear_browsing_data(std::function<void(util::Status)> done) override;
  void http_session(const std::string& url,
                    std::function<void(util::Result<HttpSession>)> done) override;

  // Puts a menu bar of the model above the page, at once or when the window is first on screen
  // (for a window not shown yet). A window built hidden takes the latter: the bar's labels are the
  // first text the program lays out (fonts, shaping), which would otherwise hold back the first
  // window's appearance. A window shown at once needs the bar for its size (a page's popup is sized
  // around its page). Main thread only.
  enum class MenuBarTime { Now, FirstMap };
  void add_menu_bar(GMenuModel* model, MenuBarTime when);

  WebKitWebView* web_view() const { return view_.get(); }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_.get()); }
  bool destroyed() const { return destroyed_; }

 private:
  // Runs the operation on the main thread unless the window is gone.
  template <class F>
  auto on_live_window(F&& operation) -> std::invoke_result_t<F>;

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_first_map(GtkWidget*, GdkEvent*, gpointer self);

  void build_menu_bar();
  void settle_fullscreen_waiters();
  void give_up_fullscreen_waiter(std::uint64_t id);

  WindowHost& host_;
  std::string label_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<WebKitWebView> view_;
  // Shown while the window follows a page that has no title (never empty).
  std::string untitled_title_;
  // The window's child: the menu bar, when there is one, above the web view. Owned by the window.
  GtkWidget* content_ = nullptr;
  // Built the first time it is asked for.
  std::unique_ptr<FindBar> find_bar_;
  // The menu bar's model until the bar is built.
  GObjectPtr<GMenuModel> menu_model_;
  // The last keep-above request, for a window the window manager has not shown yet.
  bool always_on_top_ = false;
  // The proxy the web view's session was given, for requests made on the page's behalf.
  std::optional<std::string> proxy_url_;
  std::atomic<bool> destroyed_ = false;
  GdkWindowState state_{};
  bool has_last_position_ = false;
  PhysicalPosition last_position_{};
  PhysicalSize last_size_{};
  std::optional<Theme> theme_;
  // Where the frame was when the window was last hidden.
  std::optional<LogicalPosition> position_when_hidden_;
  struct FullscreenWaiter {
    std::uint64_t id;
    bool wanted;
    std::function<void(util::Status)> done;
  };
  std::vector<FullscreenWaiter> fullscreen_waiters_;
  std::uint64_t last_fullscreen_waiter_ = 0;
  // Follows from attach() on whether the window has been drawn since it was shown.
  std::unique_ptr<TokenPresenter> token_presenter_;
};

}  // namespace shell::gtk
