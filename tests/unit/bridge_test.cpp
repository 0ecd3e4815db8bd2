/*
 * Unit tests for the bridge between page and program: parsing of messages from the page, the
 * program's scheme and access-list checks, the dispatcher that runs named commands against a fake
 * app, and the site-page rules behind the dispatcher's permissions. The `call` helper builds a
 * page call whose responder fulfils a promise. It hands that call to the dispatcher with a fixed
 * start address and waits on the answer only when the dispatcher reports the command as handled.
 * In these cases the label "selo" acts as the main window and other labels act as secondary
 * windows.
 */
#include <gtest/gtest.h>

#include <future>

#include "app/attention/unread_count.h"
#include "app/invoke/dispatcher.h"
#include "app/invoke/saved_downloads.h"
#include "app/permissions.h"
#include "app/site_pages.h"
#include "fakes.h"
#include "shell/access_list.h"
#include "shell/bridge_message.h"

namespace {

TEST(BridgeMessage, byte_arrays_arrive_as_bytes_and_other_arrays_as_values) {
  // An array whose elements are all integers from 0 to 255 becomes a binary value, even when
  // nested. An array with an out-of-range, negative or non-number element keeps its plain JSON
  // form.
  auto message = shell::parse_bridge_message(
      R"({"cmd":"x","args":{"b":[0,1,255],"mixed":[1,256,"a"],"late":[1,2,-1],"empty":[],"deep":{"n":[[3]]}}})");
  ASSERT_TRUE(message) << message.error();
  const auto& args = message->args;
  EXPECT_EQ(message->name, "x");
  ASSERT_TRUE(args["b"].is_binary());
  // `get_binary` is cast to the byte vector so it can be compared directly: [0,1,255] stays within
  // one byte per element.
  EXPECT_EQ(static_cast<const std::vector<std::uint8_t>&>(args["b"].get_binary()),
            (std::vector<std::uint8_t>{0, 1, 255}));
  // 256 does not fit a byte and "a" is not a number, so the whole array stays as values.
  EXPECT_EQ(args["mixed"], util::Json::parse(R"([1,256,"a"])"));
  // Only the last element, -1, is out of range, yet the whole array still stays as values rather
  // than being partly converted.
  EXPECT_EQ(args["late"], util::Json::parse("[1,2,-1]"));
  // The inner array [3] sits two levels down and still qualifies, so conversion reaches nested
  // arrays.
  EXPECT_TRUE(args["deep"]["n"][0].is_binary());
}

TEST(BridgeMessage, hostile_messages_are_refused_without_harm) {
  // With 100000 unclosed brackets, nesting that deep must be refused rather than exhausting the
  // parser.
  const std::string deep(100000, '[');
  // The cases are: empty text, non-JSON, a command that is not a string, a missing command, a
  // top-level string, a lone surrogate escape, text after the object, and the deep nesting above.
  const std::string cases[] = {
      "",
      "not json",
      R"({"cmd":1})",
      R"({"args":{}})",
      R"("just a string")",
      R"({"cmd":"x","args":{"s":"\ud800"}})",  // lone surrogate
      R"({"cmd":"x"} trailing)",
      R"({"cmd":"x","args":)" + deep,
  };
  for (const std::string& text : cases) {
    // `substr` keeps the failure message short for the 100000-character case.
    EXPECT_FALSE(shell::parse_bridge_message(text)) << text.substr(0, 40);
  }
}

TEST(AccessList, the_programs_own_scheme_is_told_apart_from_schemes_that_start_like_it) {
  // The scheme must be exactly "selo" in any letter case, followed by a colon. A longer scheme
  // starting with those letters, the bare word, a leading space, or "selo" as a host all fail, and
  // "Selo:index.html" passes without "//".
  const std::pair<const char*, bool> cases[] = {
      {"selo://localhost/index.html", true},
      {"SELO://localhost/", true},
      {"Selo:index.html", true},
      {"selo-bytes://upload/1/last", false},
      {"selox://localhost/", false},
      {"https://selo/", false},
      {"selo", false},
      {" selo://localhost/", false},
      {"", false},
  };
  for (const auto& [url, own] : cases) EXPECT_EQ(shell::names_local_scheme(url), own) << url;
}

TEST(AccessList, only_the_main_window_on_https_hosts_with_a_dot_may_use_window_operations) {
  const shell::AccessList list = app::page_access_list();
  struct Case {
    const char* operation;
    const char* label;
    const char* url;
    bool allowed;
  };
  // Window operations need label "selo" and either an https host containing a dot or the program's
  // own scheme. So an IP address passes, "localhost" and plain http do not, and neither does
  // another label. "http:fetch" and "window:hide" are refused even there, so only listed
  // operations pass. User info and a port in the URL do not matter.
  const Case cases[] = {
      {"window:set_fullscreen", "selo", "https://jobs.example.org/search?q=1", true},
      {"window:start_dragging", "selo", "https://127.0.0.1:8443/a", true},
      {"process:open", "selo", "https://a.b/", true},
      {"window:set_fullscreen", "selo", "http://jobs.example.org/", false},
      {"window:set_fullscreen", "selo", "https://localhost:8443/", false},
      {"window:set_fullscreen", "selo-1", "https://jobs.example.org/", false},
      {"window:set_fullscreen", "selo", "selo://localhost/index.html", true},
      {"http:fetch", "selo", "https://jobs.example.org/", false},
      {"window:hide", "selo", "https://jobs.example.org/", false},
      {"notification:notify", "selo", "https://jobs.example.org/", true},
      {"path:join", "selo", "https://user@jobs.example.org:1/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.allows(c.operation, c.label, c.url), c.allowed)
        << c.operation << " " << c.label << " " << c.url;
  }
}

// Runs one page call through the dispatcher and waits for its answer.
struct Answer {
  // When `handled` is false the dispatcher did not take the command, and `ok` and `payload` keep
  // their defaults.
  bool handled = false;
  bool ok = false;
  std::string payload;
};

// Start address handed to every dispatch; the permission cases below treat https pages under its
// registrable domain as the site's own.
constexpr const char* kStartUrl = "https://jobs.example.org/start";

struct Caller {
  // The default caller is a secondary window on an https page of the site, so commands limited to
  // the main window are refused unless a test passes another caller.
  std::string label = "selo-1";
  std::string page_url = "https://jobs.example.org/search";
  // Sent by the bridge for the person's click on an action the program put into the page.
  bool persons_click = false;
};

Answer call(fakes::FakeApp& app, const std::string& command, const std::string& args,
            const Caller& caller = {}) {
  std::promise<std::pair<bool, std::string>> settled;
  auto result = settled.get_future();
  shell::PageCall page_call{command,
                            util::Json::parse(args),
                            caller.label,
                            shell::Responder([&settled](bool ok, std::string payload) {
                              // The responder holds the promise by reference, so it must run
                              // before `call` returns; the `result.get()` below waits for that on
                              // every handled call.
                              settled.set_value({ok, std::move(payload)});
                            }),
                            caller.page_url,
                            {},
                            caller.persons_click};
  Answer answer;
  answer.handled = app::dispatch_page_call(app, page_call, kStartUrl);
  // Waiting here on an unhandled call would block, because no responder was taken to settle the
  // promise.
  if (!answer.handled) return answer;
  std::tie(answer.ok, answer.payload) = result.get();
  return answer;
}

// Extra keys are ignored, but a missing key, a wrong type, or the right fields under the wrong key
// fail. The text names the key the command reads (`params` or `mode`). Bytes over 255 and a string
// in place of a byte array are refused.
TEST(Dispatcher, commands_read_their_arguments_strictly) {
  fakes::FakeApp app;
  app.add_window("selo");
  struct Case {
    const char* command;
    const char* args;
    bool ok;
    const char* payload;
  };
  const Case cases[] = {
      {"send_notification", R"({"params":{"title":"Hi","body":"There","icon":"","extra":1}})", true,
       "null"},
      {"send_notification", R"({"params":{"title":"Hi","body":"There"}})", false,
       "invalid args `params` for command `send_notification`: missing field `icon`"},
      {"download_file", R"({"url":"https://a.b/x.pdf","filename":"x.pdf"})", false,
       "invalid args `params` for command `download_file`: command download_file missing required "
       "key params"},
      {"download_file", R"({"params":null})", false,
       "invalid args `params` for command `download_file`: invalid type: null, expected struct "
       "DownloadFileParams"},
      {"download_file", R"({"params":{"url":1,"filename":"x"}})", false,
       "invalid args `params` for command `download_file`: invalid type: integer `1`, expected a "
       "string"},
      {"download_file_by_binary", R"({"params":{"filename":"x","binary":[1,256]}})", false,
       "invalid args `params` for command `download_file_by_binary`: invalid value: integer `256`, "
       "expected u8"},
      {"download_file_by_binary", R"({"params":{"filename":"x","binary":"AAA"}})", false,
       "invalid args `params` for command `download_file_by_binary`: invalid type: string \"AAA\", "
       "expected a sequence"},
      {"update_theme_mode", R"({"params":{"mode":"dark"}})", false,
       "invalid args `mode` for command `update_theme_mode`: command update_theme_mode missing "
       "required key mode"},
      {"update_theme_mode", R"({"mode":null})", false,
       "invalid args `mode` for command `update_theme_mode`: invalid type: null, expected a "
       "string"},
      {"update_theme_mode", R"({"mode":"dark"})", true, "null"},
  };
  for (const Case& c : cases) {
    const Answer answer = call(app, c.command, c.args);
    EXPECT_TRUE(answer.handled) << c.command;
    EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.args;
    EXPECT_EQ(answer.payload, c.payload) << c.command << " " << c.args;
  }
  // Only the first `send_notification` case succeeds, so exactly one notification exists, and its
  // empty icon stays an empty string.
  ASSERT_EQ(app.notifications.size(), 1u);
  EXPECT_EQ(app.notifications[0].title, "Hi");
  EXPECT_EQ(app.notifications[0].body, "There");
  EXPECT_EQ(app.notifications[0].icon_image, "");
}

TEST(Dispatcher, unknown_names_are_left_to_the_bridge) {
  fakes::FakeApp app;
  // Names are matched exactly: other letter case, a plural, the empty name and a bridge operation
  // name are all returned unhandled.
  for (const char* name : {"Download_file", "download_files", "", "window:close"}) {
    EXPECT_FALSE(call(app, name, "{}").handled) << name;
  }
}

// Only the exact string "dark" selects Dark; "Dark", "auto" and the empty string fall back to
// Light, and each call still answers ok.
TEST(Dispatcher, the_theme_follows_only_the_exact_word_dark_on_the_main_window) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  auto other = app.add_window("selo-1");
  const std::pair<const char*, shell::Theme> cases[] = {{"dark", shell::Theme::Dark},
                                                        {"Dark", shell::Theme::Light},
                                                        {"light", shell::Theme::Light},
                                                        {"auto", shell::Theme::Light},
                                                        {"", shell::Theme::Light}};
  for (const auto& [mode, theme] : cases) {
    const Answer answer =
        call(app, "update_theme_mode", std::string(R"({"mode":")") + mode + "\"}");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(main_window->theme_value, theme) << mode;
  }
  // The calls come from the default caller "selo-1", yet only the main window's theme changes.
  EXPECT_FALSE(other->theme_value.has_value());
}

TEST(Dispatcher,
     a_click_on_a_named_notification_brings_the_main_window_forward_and_reaches_its_page) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  main_window->minimized = true;
  auto sender = app.add_window("selo-1");
  const std::string params = R"("params":{"title":"New message","body":"","icon":""})";
  // The id is a"b, with a quote inside, to check that it is escaped when it is echoed back into
  // page script.
  ASSERT_TRUE(call(app, "send_notification", "{" + params + R"(,"id":"a\"b"})").ok);
  // Without a name, or with one that is not text or too long, nothing leads back.
  ASSERT_TRUE(call(app, "send_notification", "{" + params + "}").ok);
  ASSERT_TRUE(call(app, "send_notification", "{" + params + R"(,"id":7})").ok);
  ASSERT_TRUE(
      call(app, "send_notification", "{" + params + R"(,"id":")" + std::string(200, 'x') + "\"}")
          .ok);
  // All four calls succeed, but only the first, with a short text id, gets a click handler.
  ASSERT_EQ(app.notifications.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(app.notifications[i].on_click) << i;

  // The click handler takes an activation token, which the main window receives as it is shown,
  // restored and focused.
  app.notifications[0].on_click("server-token");
  EXPECT_TRUE(main_window->visible);
  EXPECT_FALSE(main_window->minimized);
  EXPECT_TRUE(main_window->focused);
  EXPECT_EQ(main_window->activation_token, "server-token");
  // The clicked script runs in the window that sent the notification, not in the main window, and
  // the id travels as JSON, so the quote arrives as \".
  EXPECT_EQ(sender->page_calls,
            (std::vector<std::string>{
                R"(if (window.__selo) window.__selo.notifications.clicked(id); {"id":"a\"b"})"}));
  EXPECT_TRUE(main_window->page_calls.empty());

  // The same name from the same window withdraws it; from another window it names another.
  EXPECT_TRUE(call(app, "close_notification", R"({"id":"a\"b"})").ok);
  EXPECT_TRUE(call(app, "close_notification", R"({"id":"a\"b"})", {"selo", "https://x.org/"}).ok);
  // The withdrawal key depends on both the id and the sending window: the second close, from
  // "selo", yields a key that differs from the one recorded for "selo-1".
  EXPECT_EQ(app.withdrawn.size(), 2u);
  EXPECT_EQ(app.withdrawn[0], app.notifications[0].key);
  EXPECT_NE(app.withdrawn[1], app.notifications[0].key);
  // Without an id, closing fails.
  EXPECT_FALSE(call(app, "close_notification", "{}").ok);
}

TEST(Dispatcher, failures_of_the_services_reach_the_page_as_text) {
  fakes::FakeApp app;
  app.notify_error = "ServiceUnknown";
  EXPECT_EQ(
      call(app, "send_notification", R"({"params":{"title":"a","body":"","icon":""}})").payload,
      "Failed to show notification: ServiceUnknown");
  const Caller site_page{"selo", "https://jobs.example.org/settings"};
  // Before any window exists, the command fails because there is no main window.
  EXPECT_EQ(call(app, "clear_cache_and_restart", "{}", site_page).payload, "Main window not found");
  // Setting `clear_error` makes the fake window's data clearing fail with that text.
  app.add_window("selo")->clear_error = "disk on fire";
  const Answer cleared = call(app, "clear_cache_and_restart", "{}", site_page);
  EXPECT_FALSE(cleared.ok);
  EXPECT_EQ(cleared.payload, "Failed to clear browsing data: disk on fire");
}

TEST(Dispatcher, only_the_sites_own_https_pages_in_the_main_window_may_wipe_its_data) {
  struct Case {
    const char* label;
    const char* page_url;
    bool allowed;
  };
  // Allowed: window "selo" on an https page whose registrable domain matches the start address, at
  // any subdomain or port. Refused: http, another domain, a domain with the site's name as a
  // prefix, a host hidden behind user info, a hyphenated lookalike, a file path containing the
  // name, about:blank, the empty URL, and secondary windows.
  const Case cases[] = {
      {"selo", "https://jobs.example.org/settings", true},
      {"selo", "https://www.example.org/", true},
      {"selo", "https://example.org:8443/a?b#c", true},
      {"selo", "http://jobs.example.org/settings", false},
      {"selo", "https://example.net/", false},
      {"selo", "https://example.org.evil.net/", false},
      {"selo", "https://jobs.example.org@evil.net/", false},
      {"selo", "https://evil-example.org/", false},
      {"selo", "file:///home/ana/example.org/page.html", false},
      {"selo", "about:blank", false},
      {"selo", "", false},
      {"selo-1", "https://jobs.example.org/settings", false},
      {"selo-2", "https://www.example.org/", false},
  };
  for (const Case& c : cases) {
    // A fresh fake app for each case keeps one case's effects out of the next.
    fakes::FakeApp app;
    auto main_window = app.add_window("selo");
    main_window->clear_error = "cleared no data";
    const Answer answer = call(app, "clear_cache_and_restart", "{}", {c.label, c.page_url});
    SCOPED_TRACE(std::string(c.label) + " " + c.page_url);
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    // The fake clears nothing and fails; reaching it is what an allowed call does.
    EXPECT_EQ(answer.payload, c.allowed ? "Failed to clear browsing data: cleared no data"
                                        : std::string("clear_cache_and_restart not allowed on "
                                                      "window ") +
                                              c.label + ", URL: " + c.page_url);
  }
}

TEST(Dispatcher, a_downloads_folder_opens_only_for_a_persons_click_in_the_main_window) {
  struct Case {
    Caller caller;
    bool allowed;
  };
  // Permission rests on the click flag and the main-window label, not on the page's site: another
  // site's page passes when the person clicked.
  const Case cases[] = {
      {{"selo", "https://jobs.example.org/search", true}, true},
      // Another site's page in the main window: the person still clicked the program's button.
      {{"selo", "https://example.net/", true}, true},
      {{"selo", "https://jobs.example.org/search", false}, false},
      {{"selo", "https://example.net/", false}, false},
      {{"selo-1", "https://jobs.example.org/search", true}, false},
      {{"selo-1", "https://jobs.example.org/search", false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller.label + " " + c.caller.page_url +
                 (c.caller.persons_click ? " click" : ""));
    fakes::FakeApp app;
    auto saved = std::make_shared<app::SavedDownloads>();
    app.manage(saved);
    // The page names the download only by the token `add` returns, never by its path.
    const std::string token = saved->add("/downloads/cv.pdf");
    const Answer answer =
        call(app, "show_download_in_folder", R"({"download":")" + token + R"("})", c.caller);
    EXPECT_EQ(answer.ok, c.allowed) << answer.payload;
    // `shown_in_folder` records each folder the fake opened, so a refused call leaves it empty.
    EXPECT_EQ(app.shown_in_folder.size(), c.allowed ? 1u : 0u);
    if (!c.allowed) {
      EXPECT_EQ(answer.payload, "show_download_in_folder not allowed on window " + c.caller.label +
                                    ", URL: " + c.caller.page_url);
    }
  }
}

TEST(Dispatcher, the_app_badge_is_the_sites_from_any_of_its_windows_and_only_a_count) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  app.manage(std::make_shared<app::UnreadCount>());
  struct Case {
    Caller caller;
    const char* args;
    const char* refusal;  // empty: accepted
  };
  // Any window of the site may set the badge, here "selo-1", but the page must be the site's https
  // page. The count must be a non-negative integer or null; a negative number or a string fails
  // the argument check.
  const Case cases[] = {
      {{"selo-1", "https://jobs.example.org/inbox"}, R"({"count":4})", ""},
      {{"selo", "https://www.example.org/"}, R"({"count":null})", ""},
      {{"selo", "https://example.net/"},
       R"({"count":4})",
       "set_app_badge not allowed on window selo, URL: https://example.net/"},
      {{"selo", "http://jobs.example.org/"},
       R"({"count":4})",
       "set_app_badge not allowed on window selo, URL: http://jobs.example.org/"},
      {{"selo", "https://jobs.example.org/"},
       R"({"count":-4})",
       "invalid args `count` for command `set_app_badge`: not a count"},
      {{"selo", "https://jobs.example.org/"},
       R"({"count":"4"})",
       "invalid args `count` for command `set_app_badge`: not a count"},
      {{"selo", "https://jobs.example.org/"},
       R"({})",
       "invalid args `count` for command `set_app_badge`: command set_app_badge missing required "
       "key count"},
  };
  for (const Case& c : cases) {
    const Answer answer = call(app, "set_app_badge", c.args, c.caller);
    SCOPED_TRACE(std::string(c.args) + " " + c.caller.page_url);
    EXPECT_TRUE(answer.handled);
    EXPECT_EQ(answer.ok, *c.refusal == '\0');
    if (!answer.ok) {
      EXPECT_EQ(answer.payload, c.refusal);
    }
  }
  // The accepted calls record 4 and then 0 for null; refused calls record nothing.
  EXPECT_EQ(app.unread_counts, (std::vector<std::uint64_t>{4, 0}));
  // The main window's attention is requested even though the first accepted count came from
  // "selo-1".
  EXPECT_TRUE(main_window->attention_requested);
}

TEST(SitePages, the_registrable_domain_is_what_one_party_registers) {
  // Hosts are lowercased and lose a trailing dot. Multi-label public suffixes such as co.uk and
  // com.au keep one label in front of them. A host that is itself a suffix returns whole. Both
  // rules of the kawasaki.jp pair hold, and punycode labels stay as written. IP addresses,
  // localhost and the empty host come back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"jobs.example.org", "example.org"},
      {"a.b.jobs.example.org", "example.org"},
      {"example.org", "example.org"},
      {"JOBS.Example.ORG.", "example.org"},
      {"jobs.example.co.uk", "example.co.uk"},
      {"example.co.uk", "example.co.uk"},
      {"www.example.com.au", "example.com.au"},
      {"co.uk", "co.uk"},
      {"me.github.io", "me.github.io"},
      {"x.city.kawasaki.jp", "city.kawasaki.jp"},
      {"a.shop.kawasaki.jp", "a.shop.kawasaki.jp"},
      {"jobs.xn--80ak6aa92e.xn--p1ai", "xn--80ak6aa92e.xn--p1ai"},
      {"jobs.example.de", "example.de"},
      {"localhost", "localhost"},
      {"127.0.0.1", "127.0.0.1"},
      {"10.0.0.7", "10.0.0.7"},
      {"::1", "::1"},
      {"", ""},
  };
  for (const auto& [host, domain] : cases) EXPECT_EQ(app::registrable_domain(host), domain) << host;
}

// For an IP start address only that exact address over https counts, at any port: a neighbouring
// address, localhost or plain http are another site.
TEST(SitePages, a_start_address_on_an_ip_address_is_a_site_of_its_own) {
  const char* start = "https://127.0.0.1:18644/bridge.html";
  EXPECT_TRUE(app::is_site_page_in_main_window("selo", "https://127.0.0.1:9/x", start));
  EXPECT_FALSE(app::is_site_page_in_main_window("selo", "https://127.0.0.2/x", start));
  EXPECT_FALSE(app::is_site_page_in_main_window("selo", "https://localhost:18644/x", start));
  EXPECT_FALSE(app::is_site_page_in_main_window("selo", "http://127.0.0.1:18645/x", start));
}

}  // namespace
