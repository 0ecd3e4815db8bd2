#include "app/attention/attention.h"

#include "app/attention/unread_count.h"
#include "app/site_pages.h"
#include "util/main_window_label.h"

namespace app {

namespace {

void show(shell::App& app, const UnreadCount::Change& change) {
  app.show_unread_count(change.shown);
  if (change.grew) ask_for_attention(app);
}

}  // namespace

void note_app_badge(shell::App& app, std::uint64_t count) {
  app.run_on_main([&app, count] {
    if (auto unread = app.state<UnreadCount>()) show(app, unread->set_badge(count));
  });
}

void note_page_title(shell::App& app, const shell::PageTitle& title, const std::string& start_url) {
  // Most titles have no count: they cost one comparison when none was shown before either.
  const auto count = count_in_title(title.title);
  auto unread = app.state<UnreadCount>();
  if (!unread || (!count && unread->shown() == 0)) return;
  if (!is_site_page_in_main_window(title.window_label, title.page_url, start_url)) return;
  show(app, unread->set_title_count(count));
}

void ask_for_attention(shell::App& app) {
  if (auto window = app.window(util::main_window_label)) (void)window->request_attention();
}

}  // namespace app
