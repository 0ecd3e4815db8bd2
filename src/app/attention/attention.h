#pragma once
// What the site's unread count and its notifications do outside the page: the count on the
// launcher and the tray icon, and the main window asking for the user's attention when something
// new arrives while the user looks elsewhere.
#include <cstdint>
#include <string>

#include "shell/app.h"
#include "shell/events.h"

namespace app {

// A count the site set through the Badging API (0: cleared). Any thread.
void note_app_badge(shell::App& app, std::uint64_t count);

// A page's title changed. Only the main window's pages of the site count (`start_url` tells which
// those are); a title of any other page changes nothing. Main thread.
void note_page_title(shell::App& app, const shell::PageTitle& title, const std::string& start_url);

// Something new arrived: the main window asks for attention unless the user is looking at it.
void ask_for_attention(shell::App& app);

}  // namespace app
