/*
 * Wraps a GTK toplevel holding one WebKit view and offers its window operations to the rest of the
 * shell. The constructor builds and arranges the widgets; attach connects GTK's signals and shows
 * the window. It must be called once the object is owned by a shared_ptr, because the handlers
 * call shared_from_this. Public operations hop onto the main thread through on_live_window or
 * post_to_main and fail with "Window not found" once destroyed_ is set. The signal handlers keep
 * state_ and the last position and size current, report changes to the host, and settle the
 * callers waiting in when_fullscreen_is.
 */
#include "shell/gtk/window/gtk_window.h"

#include <algorithm>

#include "shell/activation_token.h"
#include "shell/gtk/desktop/system_theme.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/web/bridge.h"
#include "shell/gtk/web/page_function.h"
#include "shell/gtk/web/web_session.h"
#include "shell/gtk/window/current_workspace.h"
#include "shell/gtk/window/keep_above.h"
#include "shell/gtk/window/page_print.h"
#include "shell/gtk/window/page_title.h"
#include "shell/gtk/window/token_presenter.h"
#include "shell/gtk/window/window_attention.h"

namespace shell::gtk {

namespace {

// A caller of when_fullscreen_is that has not seen the requested state within 2000 ms gets an
// error.
constexpr guint fullscreen_wait_ms = 2000;

// The result of any operation that arrives after the window's destroy signal.
util::Error gone() { return util::error("Window not found"); }

}  // namespace

// No signals are connected and nothing is shown here; attach does that. host and page_titles are
// captured by reference in the title reporter, so both must outlive the view's title reports.
GtkShellWindow::GtkShellWindow(WindowHost& host, const WindowSpec& spec,
                               GObjectPtr<WebKitWebView> view, const PageTitleHandler& page_titles)
    : host_(host),
      label_(spec.label),
      view_(std::move(view)),
      untitled_title_(spec.untitled_title),
      proxy_url_(spec.proxy_url) {
  window_ = GObjectPtr<GtkWidget>::adopt(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = gtk_window();
  gtk_window_set_resizable(window, spec.resizable);
  // The default size is given in logical units, while set_inner_size takes physical ones.
  gtk_window_set_default_size(window, static_cast<int>(spec.inner_size.width),
                              static_cast<int>(spec.inner_size.height));
  if (spec.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(spec.min_inner_size->width);
    hints.min_height = static_cast<int>(spec.min_inner_size->height);
    // Only a minimum size is hinted; there is no maximum.
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (spec.title_bar_style == TitleBarStyle::Overlay) {
    // GTK 3 cannot lay a title bar over the page; a slim client-side header with the window
    // buttons and the title is the closest look.
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    gtk_window_set_titlebar(window, header);
  }
  set_window_title(window, view_.get(), spec.title, untitled_title_);
  if (page_titles) {
    report_page_titles(view_.get(), [&host, &page_titles, label = spec.label](
                                        const char* title, const char* page_url) {
      page_titles(host.app(), {label, title, page_url});
    });
  }
  gtk_window_set_keep_above(window, spec.always_on_top);
  // The request is kept as well, because the window manager's state cannot be read until the
  // window is on screen.
  always_on_top_ = spec.always_on_top;
  if (spec.position) {
    gtk_window_move(window, static_cast<int>(spec.position->x), static_cast<int>(spec.position->y));
  }
  // Maximize and fullscreen are asked for before the window is shown, so it appears in that state.
  if (spec.maximized) gtk_window_maximize(window);
  if (spec.fullscreen) gtk_window_fullscreen(window);
  // A column, so that a menu bar can go above the page.
  content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The page is packed from the end first, so it stays the bottom child. The find bar is later
  // packed from the end just above it, and a menu bar is packed from the start above everything.
  gtk_box_pack_end(GTK_BOX(content_), GTK_WIDGET(view_.get()), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), content_);
  gtk_widget_show(GTK_WIDGET(view_.get()));
  gtk_widget_show(content_);
  // The theme is only stored here; attach applies it.
  if (spec.theme) theme_ = spec.theme;
}

GtkShellWindow::~GtkShellWindow() {
  // Nothing to do when GTK has already destroyed the window. The handlers are removed before
  // destroying, because on_destroy would otherwise run inside this destructor and call
  // shared_from_this, which fails once no owner is left.
  if (!destroyed_ && window_) {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    gtk_widget_destroy(window_.get());
  }
}

void GtkShellWindow::attach(const WindowSpec& spec) {
  GtkWidget* widget = window_.get();
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);
  // Runs once: the handler removes itself on the first map.
  g_signal_connect(widget, "map-event", G_CALLBACK(on_first_map), this);
  token_presenter_ = std::make_unique<TokenPresenter>(gtk_window());
  if (theme_) host_.theme().apply(theme_);
  if (spec.visible) gtk_widget_show(widget);
  if (spec.focused) {
    gtk_window_present(gtk_window());
    // Focusing the view, not just the window, sends keys to the page.
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  }
}

template <class F>
auto GtkShellWindow::on_live_window(F&& operation) -> std::invoke_result_t<F> {
  // The shared pointer keeps the window alive until the main thread has run the operation. Since
  // gone() is returned through the same path, each operation's result type must be buildable from
  // util::Error.
  auto self = shared_from_this();
  return call_on_main([self, &operation]() -> std::invoke_result_t<F> {
    if (self->destroyed_) return gone();
    return operation();
  });
}

util::Status GtkShellWindow::show() {
  return on_live_window([this]() -> util::Status {
    // Window managers place a window that is mapped again anew; bring it back where it was.
    if (position_when_hidden_ && !gtk_widget_get_visible(window_.get())) {
      gtk_window_move(gtk_window(), static_cast<int>(position_when_hidden_->x),
                      static_cast<int>(position_when_hidden_->y));
    }
    gtk_widget_show(window_.get());
    return {};
  });
}

util::Status GtkShellWindow::hide() {
  return on_live_window([this]() -> util::Status {
    // The position is recorded only when the window is visible, so hiding twice keeps the first
    // position.
    if (gtk_widget_get_visible(window_.get())) {
      int x = 0;
      int y = 0;
      gtk_window_get_position(gtk_window(), &x, &y);
      position_when_hidden_ = LogicalPosition{static_cast<double>(x), static_cast<double>(y)};
    }
    gtk_widget_hide(window_.get());
    return {};
  });
}

util::Status GtkShellWindow::close() {
  return on_live_window([this]() -> util::Status {
    // This closes the way a window-manager close does, through delete-event, so on_delete lets the
    // host prevent it.
    gtk_window_close(gtk_window());
    return {};
  });
}

util::Status GtkShellWindow::set_focus() {
  return on_live_window([this]() -> util::Status {
    // The window is first brought to the workspace in view, then raised and focused.
    move_to_current_workspace(window_.get());
    gtk_window_present(gtk_window());
    return {};
  });
}

util::Status GtkShellWindow::request_attention() {
  return on_live_window([this]() -> util::Status {
    ask_for_attention(gtk_window(), host_);
    return {};
  });
}

util::Status GtkShellWindow::set_focus_with_token(const std::string& activation_token) {
  return on_live_window(
      [this, token = usable_activation_token(activation_token)]() -> util::Status {
        move_to_current_workspace(window_.get());
        // On Wayland the compositor lets a window take the focus only with such a token.
        if (!token) {
          // Without a usable token the window falls back to a plain present.
          gtk_window_present(gtk_window());
          return {};
        }
        token_presenter_->present(*token);
        return {};
      });
}

util::Status GtkShellWindow::minimize() {
  return on_live_window([this]() -> util::Status {
    gtk_window_iconify(gtk_window());
    return {};
  });
}

util::Status GtkShellWindow::unminimize() {
  return on_live_window([this]() -> util::Status {
    gtk_window_deiconify(gtk_window());
    return {};
  });
}

util::Status GtkShellWindow::maximize() {
  return on_live_window([this]() -> util::Status {
    gtk_window_maximize(gtk_window());
    return {};
  });
}

util::Status GtkShellWindow::unmaximize() {
  return on_live_window([this]() -> util::Status {
    gtk_window_unmaximize(gtk_window());
    return {};
  });
}

util::Status GtkShellWindow::set_fullscreen(bool fullscreen) {
  return on_live_window([this, fullscreen]() -> util::Status {
    if (fullscreen) {
      gtk_window_fullscreen(gtk_window());
    } else {
      gtk_window_unfullscreen(gtk_window());
    }
    return {};
  });
}

util::Status GtkShellWindow::set_decorated(bool decorated) {
  return on_live_window([this, decorated]() -> util::Status {
    gtk_window_set_decorated(gtk_window(), decorated);
    return {};
  });
}

util::Status GtkShellWindow::set_resizable(bool resizable) {
  return on_live_window([this, resizable]() -> util::Status {
    gtk_window_set_resizable(gtk_window(), resizable);
    return {};
  });
}

util::Status GtkShellWindow::set_always_on_top(bool on_top) {
  return on_live_window([this, on_top]() -> util::Status {
    gtk_window_set_keep_above(gtk_window(), on_top);
    always_on_top_ = on_top;
    return {};
  });
}

util::Result<bool> GtkShellWindow::is_always_on_top() {
  // The window manager's state where there is one to read: the user may have changed it there.
  // Off screen, the last request stands, as it is what the window will get when shown.
  return on_live_window([this]() -> util::Result<bool> {
    // Off screen, kept_above has no answer, so the last requested value is returned.
    return kept_above(window_.get()).value_or(always_on_top_);
  });
}

void GtkShellWindow::add_menu_bar(GMenuModel* model, MenuBarTime when) {
  // With any time but Now, the model waits here until the window's first map.
  menu_model_ = GObjectPtr<GMenuModel>::share(model);
  if (when == MenuBarTime::Now) build_menu_bar();
}

gboolean GtkShellWindow::on_first_map(GtkWidget* widget, GdkEvent*, gpointer data) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), data);
  auto* self = static_cast<GtkShellWindow*>(data);
  // The host is told the window is on screen, and any menu bar that was deferred is built now.
  self->host_.window_on_screen();
  if (self->menu_model_) self->build_menu_bar();
  // FALSE lets other map handlers run too.
  return FALSE;
}

void GtkShellWindow::build_menu_bar() {
  GtkWidget* menu_bar = gtk_menu_bar_new_from_model(menu_model_.get());
  // The model is cleared once it is used, so one model never yields a second bar.
  menu_model_ = {};
  gtk_box_pack_start(GTK_BOX(content_), menu_bar, FALSE, FALSE, 0);
  // Above whatever was packed meanwhile (the find bar).
  gtk_box_reorder_child(GTK_BOX(content_), menu_bar, 0);
  gtk_widget_show_all(menu_bar);
}

util::Status GtkShellWindow::set_title(const std::string& title) {
  return on_live_window([this, &title]() -> util::Status {
    set_window_title(gtk_window(), view_.get(), title, untitled_title_);
    return {};
  });
}

util::Status GtkShellWindow::set_theme(std::optional<Theme> theme) {
  return on_live_window([this, theme]() -> util::Status {
    // An empty theme follows the system's theme; theme() reports the system's theme in that case.
    theme_ = theme;
    host_.theme().apply(theme);
    return {};
  });
}

util::Status GtkShellWindow::set_inner_size(PhysicalSize size) {
  return on_live_window([this, size]() -> util::Status {
    // Physical pixels become logical ones: 1920×1080 at scale 2 gives 960×540. The max keeps each
    // side at least 1 when the size is 0 or smaller than the scale.
    const int scale = gtk_widget_get_scale_factor(window_.get());
    gtk_window_resize(gtk_window(), std::max(1, static_cast<int>(size.width) / scale),
                      std::max(1, static_cast<int>(size.height) / scale));
    return {};
  });
}

util::Status GtkShellWindow::set_outer_position(PhysicalPosition position) {
  return on_live_window([this, position]() -> util::Status {
    const int scale = gtk_widget_get_scale_factor(window_.get());
    // Integer division: at scale 2, x = 301 moves the window to logical 150.
    gtk_window_move(gtk_window(), position.x / scale, position.y / scale);
    return {};
  });
}

util::Status GtkShellWindow::start_dragging() {
  return on_live_window([this]() -> util::Status {
    GdkDisplay* display = gtk_widget_get_display(window_.get());
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return util::error("No pointer to drag with");
    int x = 0;
    int y = 0;
    // The pointer's position on the screen is where the move starts.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The move is started as if by button 1 pressed at that point.
    gtk_window_begin_move_drag(gtk_window(), 1, x, y, GDK_CURRENT_TIME);
    return {};
  });
}

util::Result<bool> GtkShellWindow::is_visible() {
  return on_live_window(
      [this]() -> util::Result<bool> { return gtk_widget_get_visible(window_.get()) != 0; });
}

util::Result<bool> GtkShellWindow::is_fullscreen() {
  return on_live_window([this]() -> util::Result<bool> {
    // GDK's own record is current even when the state event has not been handled yet.
    GdkWindow* gdk_window = gtk_widget_get_window(window_.get());
    // Before the window is realized there is no GDK window, so the last state event's record is
    // used.
    const GdkWindowState state = gdk_window != nullptr ? gdk_window_get_state(gdk_window) : state_;
    return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  });
}

util::Result<bool> GtkShellWindow::is_minimized() {
  // The last state event's record is all that is read.
  return on_live_window(
      [this]() -> util::Result<bool> { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; });
}

util::Result<bool> GtkShellWindow::is_maximized() {
  return on_live_window(
      [this]() -> util::Result<bool> { return gtk_window_is_maximized(gtk_window()) != 0; });
}

util::Result<bool> GtkShellWindow::is_decorated() {
  return on_live_window(
      [this]() -> util::Result<bool> { return gtk_window_get_decorated(gtk_window()) != 0; });
}

util::Result<bool> GtkShellWindow::is_resizable() {
  return on_live_window(
      [this]() -> util::Result<bool> { return gtk_window_get_resizable(gtk_window()) != 0; });
}

util::Result<Theme> GtkShellWindow::theme() {
  return on_live_window(
      [this]() -> util::Result<Theme> { return theme_.value_or(host_.theme().system()); });
}

util::Result<PhysicalSize> GtkShellWindow::inner_size() {
  return on_live_window([this]() -> util::Result<PhysicalSize> {
    int width = 0;
    int height = 0;
    gtk_window_get_size(gtk_window(), &width, &height);
    const int scale = gtk_widget_get_scale_factor(window_.get());
    // Logical size times scale: 960×540 at scale 2 reports 1920×1080.
    return PhysicalSize{static_cast<std::uint32_t>(width * scale),
                        static_cast<std::uint32_t>(height * scale)};
  });
}

util::Result<PhysicalPosition> GtkShellWindow::outer_position() {
  return on_live_window([this]() -> util::Result<PhysicalPosition> {
    int x = 0;
    int y = 0;
    gtk_window_get_position(gtk_window(), &x, &y);
    const int scale = gtk_widget_get_scale_factor(window_.get());
    return PhysicalPosition{x * scale, y * scale};
  });
}

util::Result<std::string> GtkShellWindow::url() {
  return on_live_window([this]() -> util::Result<std::string> {
    const char* uri = webkit_web_view_get_uri(view_.get());
    // A view with no URI yet reports an empty string.
    return std::string(uri != nullptr ? uri : "");
  });
}

util::Status GtkShellWindow::paste_as_plain_text() {
  return on_live_window([this]() -> util::Status {
    GtkClipboard* clipboard =
        gtk_widget_get_clipboard(GTK_WIDGET(view_.get()), GDK_SELECTION_CLIPBOARD);
    // The clipboard's owner answers later; the window may be gone by then.
    gtk_clipboard_request_text(
        clipboard,
        [](GtkClipboard*, const gchar* text, gpointer data) {
          // Owns the weak pointer allocated below, so it is freed however the callback returns.
          std::unique_ptr<std::weak_ptr<GtkShellWindow>> weak(
              static_cast<std::weak_ptr<GtkShellWindow>*>(data));
          const auto self = weak->lock();
          // An empty or missing clipboard text inserts nothing.
          if (!self || self->destroyed_ || text == nullptr || *text == '\0') return;
          // The editor's own text insertion, in the focused frame at its caret: no script of the
          // page runs in between or sees more than the input events of typing.
          webkit_web_view_execute_editing_command_with_argument(self->view_.get(), "InsertText",
                                                                text);
        },
        new std::weak_ptr<GtkShellWindow>(weak_from_this()));
    return {};
  });
}

util::Status GtkShellWindow::show_find_bar() {
  return on_live_window([this]() -> util::Status {
    // The bar is built on first use and reused afterwards, keeping its last text.
    if (!find_bar_) find_bar_ = std::make_unique<FindBar>(GTK_BOX(content_), view_.get());
    find_bar_->open();
    return {};
  });
}

util::Status GtkShellWindow::print_page() {
  return on_live_window([this]() -> util::Status {
    print_with_dialog(view_.get());
    return {};
  });
}

util::Status GtkShellWindow::call_page_function(std::string body,
                                                std::vector<PageArgument> arguments) {
  auto self = shared_from_this();
  // A window already destroyed fails at once; otherwise success means only that the call was
  // queued.
  if (destroyed_) return gone();
  // Fire and forget: queue it without waiting for the main thread.
  post_to_main([self, body = std::move(body), arguments = std::move(arguments)] {
    // Checked again on the main thread, since the window may be destroyed before the task runs.
    if (!self->destroyed_) gtk::call_page_function(self->view_.get(), body, arguments);
  });
  return {};
}

void GtkShellWindow::clear_browsing_data(std::function<void(util::Status)> done) {
  auto self = shared_from_this();
  post_to_main([self, done = std::move(done)]() mutable {
    // done always runs on the main thread, with gone() or with the outcome of the clear.
    if (self->destroyed_) return done(gone());
    WebKitWebsiteDataManager* manager = webkit_web_view_get_website_data_manager(self->view_.get());
    // Moved to the heap for the C callback, which takes it back and frees it.
    auto* callback = new std::function<void(util::Status)>(std::move(done));
    webkit_website_data_manager_clear(
        manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(util::Status)>> finish(
              static_cast<std::function<void(util::Status)>*>(data));
          ErrorSlot error;
          if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                       error.out())) {
            (*finish)({});
          } else {
            (*finish)(util::error(error.message()));
          }
        },
        callback);
  });
}

void GtkShellWindow::http_session(const std::string& url,
                                  std::function<void(util::Result<HttpSession>)> done) {
  auto self = shared_from_this();
  post_to_main([self, url, done = std::move(done)]() mutable {
    if (self->destroyed_) return done(gone());
    // The window's proxy URL goes along with the request.
    read_http_session(self->view_.get(), self->proxy_url_, url, std::move(done));
  });
}

util::Status GtkShellWindow::toggle_devtools() {
  return on_live_window([this]() -> util::Status {
    // Developer extras are turned on each time, since the inspector works only with them.
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_.get()), TRUE);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_.get());
    // The inspector is treated as open when it has a web view.
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
    return {};
  });
}

void GtkShellWindow::when_fullscreen_is(bool wanted, std::function<void(util::Status)> done) {
  post_to_main([self = shared_from_this(), wanted, done = std::move(done)]() mutable {
    if (self->destroyed_) return done(gone());
    // Already in the wanted state (as of the last state event): done succeeds at once.
    if (((self->state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0) == wanted) return done({});
    // Ids only grow, so each waiter can be found again. Two calls waiting at once get ids 1 and 2,
    // and each gets its own 2-second timer.
    const std::uint64_t id = ++self->last_fullscreen_waiter_;
    self->fullscreen_waiters_.push_back({id, wanted, std::move(done)});
    // Each waiter has its own time, however many calls are waiting.
    struct Timeout {
      // A weak pointer, so a pending timer does not keep the window alive.
      std::weak_ptr<GtkShellWindow> window;
      std::uint64_t id;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, fullscreen_wait_ms,
        [](gpointer data) -> gboolean {
          const auto& timeout = *static_cast<Timeout*>(data);
          // A waiter that was already settled is not found, and the timer does nothing.
          if (auto window = timeout.window.lock()) window->give_up_fullscreen_waiter(timeout.id);
          return G_SOURCE_REMOVE;
        },
        new Timeout{self, id}, [](gpointer data) { delete static_cast<Timeout*>(data); });
  });
}

// The window manager did not carry the change out (there may be none); the page must not be told
// that the window is in the state it asked for.
void GtkShellWindow::give_up_fullscreen_waiter(std::uint64_t id) {
  // Waiters are looked up by id; a missing one was already settled or failed.
  const auto found = std::find_if(fullscreen_waiters_.begin(), fullscreen_waiters_.end(),
                                  [id](const FullscreenWaiter& waiter) { return waiter.id == id; });
  if (found == fullscreen_waiters_.end()) return;
  FullscreenWaiter waiter = std::move(*found);
  fullscreen_waiters_.erase(found);
  waiter.done(util::error(waiter.wanted
                              ? "The window manager did not make the window fullscreen"
                              : "The window manager did not take the window out of fullscreen"));
}

void GtkShellWindow::settle_fullscreen_waiters() {
  const bool fullscreen = (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  // The waiters are split first and called afterwards, so a done that adds a new waiter cannot
  // disturb the loop or be called in this pass.
  std::vector<FullscreenWaiter> waiting;
  std::vector<std::function<void(util::Status)>> ready;
  for (auto& waiter : fullscreen_waiters_) {
    if (waiter.wanted == fullscreen) {
      ready.push_back(std::move(waiter.done));
    } else {
      waiting.push_back(std::move(waiter));
    }
  }
  fullscreen_waiters_ = std::move(waiting);
  for (auto& done : ready) done({});
}

gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  WindowEvent event{WindowEventKind::CloseRequested, self->shared_from_this()};
  self->host_.emit_window_event(event);
  // The host may set prevent_close while handling the event; TRUE then keeps the window open.
  return event.prevent_close ? TRUE : FALSE;
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  const PhysicalPosition position{configure->x, configure->y};
  const PhysicalSize size{static_cast<std::uint32_t>(configure->width),
                          static_cast<std::uint32_t>(configure->height)};
  // The first configure always counts as a move; after that only a changed position does.
  if (!self->has_last_position_ || position.x != self->last_position_.x ||
      position.y != self->last_position_.y) {
    self->has_last_position_ = true;
    self->last_position_ = position;
    WindowEvent moved{WindowEventKind::Moved, self->shared_from_this()};
    self->host_.emit_window_event(moved);
  }
  // A resize is reported only when the width or height differs from the last one.
  if (size.width != self->last_size_.width || size.height != self->last_size_.height) {
    self->last_size_ = size;
    WindowEvent resized{WindowEventKind::Resized, self->shared_from_this()};
    self->host_.emit_window_event(resized);
  }
  return FALSE;
}

gboolean GtkShellWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // state_ is the record read by is_minimized, by when_fullscreen_is, and by is_fullscreen before
  // the window is realized.
  self->state_ = event->new_window_state;
  // Waiters are settled only when the fullscreen bit itself changed.
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0) self->settle_fullscreen_waiters();
  return FALSE;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Set first, so operations and queued tasks from now on get gone().
  self->destroyed_ = true;
  // Keeps the object alive through the host's handling below, which may drop the host's own
  // reference.
  auto keep_alive = self->shared_from_this();
  // Waiters whose wanted state already holds succeed; the rest fail with gone().
  self->settle_fullscreen_waiters();
  auto waiters = std::move(self->fullscreen_waiters_);
  // A moved-from vector's state is unspecified; clearing it leaves it certainly empty.
  self->fullscreen_waiters_.clear();
  for (auto& waiter : waiters) waiter.done(gone());
  WindowEvent destroyed{WindowEventKind::Destroyed, keep_alive};
  self->host_.window_destroyed(destroyed);
}

}  // namespace shell::gtk
