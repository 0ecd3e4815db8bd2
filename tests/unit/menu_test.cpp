/*
 * Tests the application menu, menu and tray dispatch, and the activation shortcut against
 * fakes::FakeApp, whose fields record what each handler did to windows, the clipboard, saved state
 * and opened URLs. lines_of flattens a submenu into strings, so one assertion compares a submenu's
 * whole layout, order included. One window label stands for the main window and a second for a
 * secondary one; several tests give the secondary the focus to show that actions still reach the
 * main window. Restart, exit and fatal errors run in death-test child processes, and the tests
 * match what those children write to standard error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/menu/app_menu.h"
#include "app/menu/menu_actions.h"
#include "app/setup/activation_shortcut.h"
#include "app/setup/tray.h"
#include "app/site_permissions.h"
#include "fakes.h"
#include "scratch_dir.h"

namespace {

using shell::MenuItem;

// One line per entry: "id|text|accelerator" for own items, "<standard>" and "---".
std::vector<std::string> lines_of(const shell::Submenu& submenu) {
  std::vector<std::string> lines;
  for (const MenuItem& item : submenu.items) {
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        lines.push_back("---");
        break;
      case MenuItem::Kind::Standard:
        // Standard entries show their text only when they have one; in these menus only the first
        // entry of the first submenu does.
        lines.push_back("<standard" + (item.text.empty() ? "" : " " + item.text) + ">");
        break;
      case MenuItem::Kind::Own:
        // Optional parts are added only when they differ from the default, so an enabled,
        // non-checkable item without an accelerator ends in a bare "|", as in "hide_app|Hide|".
        lines.push_back(item.id + "|" + item.text + "|" +
                        (item.accelerator ? shell::to_text(*item.accelerator) : "") +
                        (item.enabled ? "" : "|disabled") + (item.checkable ? "|checkable" : ""));
        break;
    }
  }
  return lines;
}

TEST(AppMenu, HasTheSevenSubmenusWithEveryItemTextAndAccelerator) {
  // Passing true gives the File submenu its New Window item and false leaves it out, as the next
  // test shows.
  const auto menu = app::build_app_menu(true);
  ASSERT_TRUE(menu) << menu.error();
  std::vector<std::string> titles;
  for (const auto& submenu : menu.value().submenus) titles.push_back(submenu.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Selo", "File", "Edit", "View", "Navigation",
                                              "Window", "Help"}));
  const auto& s = menu.value().submenus;
  EXPECT_EQ(lines_of(s[0]),
            (std::vector<std::string>{"<standard Selo>", "---",
                                      "start_at_login|Start at Login||checkable", "---",
                                      "hide_app|Hide|", "---", "<standard>"}));
  EXPECT_EQ(lines_of(s[1]),
            (std::vector<std::string>{
                "new_window|New Window|Ctrl+N", "---", "<standard>", "---", "print|Print…|Ctrl+P",
                "---", "clear_cache_restart|Clear Cache & Restart|Ctrl+Shift+Backspace",
                "forget_site_permissions|Forget Site Permissions|"}));
  EXPECT_EQ(lines_of(s[2]),
            (std::vector<std::string>{
                "<standard>", "<standard>", "---", "<standard>", "<standard>", "<standard>",
                "paste_and_match_style|Paste and Match Style|Ctrl+Alt+Shift+V", "<standard>", "---",
                "copy_url|Copy URL|Ctrl+L", "---", "find|Find|Ctrl+F"}));
  // The developer-tools item is present but disabled, and a later test shows that dispatching its
  // id does nothing.
  EXPECT_EQ(lines_of(s[3]),
            (std::vector<std::string>{
                "reload|Reload|Ctrl+R", "---", "zoom_in|Zoom In|Ctrl+=", "zoom_out|Zoom Out|Ctrl+-",
                "zoom_reset|Actual Size|Ctrl+0", "---", "<standard>", "---",
                "toggle_devtools|Toggle Developer Tools|Ctrl+Alt+I|disabled"}));
  EXPECT_EQ(lines_of(s[4]),
            (std::vector<std::string>{"go_back|Back|Ctrl+[", "go_forward|Forward|Ctrl+]",
                                      "go_home|Go Home|Ctrl+Shift+H"}));
  EXPECT_EQ(lines_of(s[5]),
            (std::vector<std::string>{"<standard>", "<standard>", "---",
                                      "always_on_top|Toggle Always on Top|", "---", "<standard>"}));
  EXPECT_EQ(lines_of(s[6]),
            (std::vector<std::string>{"open_project_home_page|Built with Selo V3.11.2|"}));
}

TEST(AppMenu, WithOneWindowOnlyHasNoNewWindowItem) {
  const auto menu = app::build_app_menu(false);
  ASSERT_TRUE(menu);
  EXPECT_EQ(
      lines_of(menu.value().submenus[1]),
      (std::vector<std::string>{"<standard>", "---", "print|Print…|Ctrl+P", "---",
                                "clear_cache_restart|Clear Cache & Restart|Ctrl+Shift+Backspace",
                                "forget_site_permissions|Forget Site Permissions|"}));
}

TEST(MenuActions, EveryAcceleratorOfTheTableParses) {
  for (const auto& action : app::menu_actions()) {
    if (action.accelerator.empty()) continue;
    // A typo in any accelerator text of the table fails here, and the message names the action's
    // id.
    EXPECT_TRUE(shell::parse_accelerator(action.accelerator)) << action.id;
  }
}

class PageActions : public testing::TestWithParam<std::string> {};

// The page runs the action of the item's id from its own table of page actions.
TEST_P(PageActions, AskTheMainWindowsPageToRunTheirIdWhicheverWindowHasTheFocus) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  auto secondary = app.add_window("selo-1");
  secondary->focused = true;
  // The secondary window has the focus, but the page call must still reach only the main window.
  app::handle_menu_event(app, GetParam());
  // The recorded call is the script text followed directly by a JSON object holding the id, e.g.
  // {"id":"zoom_in"} for zoom_in.
  EXPECT_EQ(main_window->page_calls,
            (std::vector<std::string>{"if (window.__selo) window.__selo.actions.run(id); "
                                      "{\"id\":\"" +
                                      GetParam() + "\"}"}));
  EXPECT_TRUE(secondary->page_calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PageActions,
                         testing::Values("reload", "zoom_in", "zoom_out", "zoom_reset", "go_back",
                                         "go_forward", "go_home"));

TEST(MenuActions, CopyUrlPutsTheMainWindowsAddressOnTheClipboardNatively) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  main_window->page_url = "https://jobs.example.org/list?page=2";
  // The secondary window gets a different address, so a wrong window would put the wrong text on
  // the clipboard.
  app.add_window("selo-1")->page_url = "https://elsewhere.example.org/";
  app::handle_menu_event(app, "copy_url");
  EXPECT_EQ(app.clipboard, "https://jobs.example.org/list?page=2");
  // No page call means the address was read natively, not by asking the page.
  EXPECT_TRUE(main_window->page_calls.empty());
}

TEST(MenuActions, PasteAndMatchStylePastesNativelyIntoTheMainWindow) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  app::handle_menu_event(app, "paste_and_match_style");
  EXPECT_TRUE(main_window->pasted_as_plain_text);
  EXPECT_TRUE(main_window->page_calls.empty());
}

TEST(MenuActions, FindAndPrintActOnTheMainWindowWhicheverHasTheFocus) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  auto secondary = app.add_window("selo-1");
  secondary->focused = true;
  app::handle_menu_event(app, "find");
  app::handle_menu_event(app, "print");
  EXPECT_TRUE(main_window->find_bar_shown);
  EXPECT_TRUE(main_window->print_dialog_shown);
  EXPECT_FALSE(secondary->find_bar_shown || secondary->print_dialog_shown);
  EXPECT_TRUE(main_window->page_calls.empty());
}

TEST(MenuActions, AlwaysOnTopSetsTheOppositeOfTheWindowsStateNow) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  // The third call shows that the toggle reads the window's current state, not a flag kept by the
  // handler: a window already on top is taken off.
  app::handle_menu_event(app, "always_on_top");
  EXPECT_TRUE(main_window->always_on_top);
  app::handle_menu_event(app, "always_on_top");
  EXPECT_FALSE(main_window->always_on_top);
  // Set above elsewhere (by the window manager or the person): the toggle takes it off.
  main_window->always_on_top = true;
  app::handle_menu_event(app, "always_on_top");
  EXPECT_FALSE(main_window->always_on_top);
}

// Says on standard error, as it restarts, whether the site's permission answers are still there.
class RestartReportingApp : public fakes::FakeApp {
 public:
  // restart must not return, so it ends the death-test child with code 3 after saying whether the
  // camera answer has gone back to Ask.
  [[noreturn]] void restart() override {
    const auto verdict = state<app::SitePermissions>()->decide(camera);
    std::cerr << (verdict == shell::PermissionVerdict::Ask ? "restart, answers forgotten"
                                                           : "restart, answers kept");
    std::_Exit(3);
  }
  const shell::PermissionRequest camera{"https://jobs.example.org",
                                        {shell::PermissionKind::Camera}};
};

TEST(MenuActions, ClearCacheForgetsPermissionAnswersOnlyOnceTheClearSucceeded) {
  testsupport::ScratchDir dir;
  RestartReportingApp app;
  auto permissions =
      std::make_shared<app::SitePermissions>(dir.path(), "https://jobs.example.org/");
  app.manage(permissions);
  permissions->load();
  // Remembering an allow for the camera makes decide return Allow until the answers are forgotten.
  ASSERT_TRUE(permissions->remember(app.camera, true));
  auto main_window = app.add_window("selo");
  // A clear error makes the first attempt fail, and the Allow answer must still be there
  // afterwards.
  main_window->clear_error = "the disk is full";
  app::handle_menu_event(app, "clear_cache_restart");
  EXPECT_EQ(permissions->decide(app.camera), shell::PermissionVerdict::Allow);
  main_window->clear_error.clear();
  // With the error cleared, the second attempt reaches restart inside EXPECT_EXIT's child process,
  // so the parent's permissions object is left untouched.
  EXPECT_EXIT(app::handle_menu_event(app, "clear_cache_restart"), testing::ExitedWithCode(3),
              "^restart, answers forgotten$");
}

TEST(MenuActions, HideInTheFirstSubmenuMinimizesTheMainWindow) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  main_window->visible = true;
  app::handle_menu_event(app, "hide_app");
  EXPECT_TRUE(main_window->minimized);
}

// Calls made before any window exists must do nothing. After that, a disabled id, an unknown id
// and two ids that are handled only by the tray menu must leave every recorded effect empty,
// including saved state.
TEST(MenuActions, WithoutAMainWindowAndForUnknownIdsNothingHappens) {
  fakes::FakeApp app;
  app::handle_menu_event(app, "reload");
  app::handle_menu_event(app, "copy_url");
  auto main_window = app.add_window("selo");
  for (const char* id : {"toggle_devtools", "no_such_item", "show_app", "quit"})
    app::handle_menu_event(app, id);
  EXPECT_TRUE(main_window->page_calls.empty());
  EXPECT_FALSE(main_window->minimized);
  EXPECT_TRUE(app.clipboard.empty());
  EXPECT_TRUE(app.saved_kinds.empty());
}

TEST(MenuActions, HelpOpensTheHomePage) {
  fakes::FakeApp app;
  app::handle_menu_event(app, "open_project_home_page");
  EXPECT_EQ(app.opened, (std::vector<std::string>{"https://harlune.org/"}));
}

TEST(Tray, IsNotShownWhenDisabled) {
  fakes::FakeApp app;
  // With the second argument false, setup still reports success but creates no tray.
  ASSERT_TRUE(app::setup_tray(app, false, "icon.png", true, false));
  EXPECT_FALSE(app.tray);
}

TEST(Tray, MenuHoldsNewWindowOnlyWithSeveralWindows) {
  for (const bool multi_window : {true, false}) {
    fakes::FakeApp app;
    ASSERT_TRUE(app::setup_tray(app, true, "icon.png", multi_window, false));
    ASSERT_TRUE(app.tray);
    std::vector<std::string> items;
    for (const auto& item : app.tray->items) items.push_back(item.id + "|" + item.text);
    std::vector<std::string> expected{"hide_app|Hide", "show_app|Show", "quit|Quit"};
    // New Window is listed first, and only when several windows are allowed.
    if (multi_window) expected.insert(expected.begin(), "new_window|New Window");
    EXPECT_EQ(items, expected);
    EXPECT_EQ(app.tray->image, "icon.png");
  }
}

TEST(Tray, HideMinimizesShowShowsAndApplicationMenuIdsDoNothing) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  main_window->visible = true;
  app::handle_tray_menu_event(app, "reload");
  app::handle_tray_menu_event(app, "copy_url");
  EXPECT_TRUE(main_window->page_calls.empty());
  EXPECT_TRUE(app.clipboard.empty());
  app::handle_tray_menu_event(app, "hide_app");
  EXPECT_TRUE(main_window->minimized);
  // Hide minimizes without hiding, so visible stays true.
  EXPECT_TRUE(main_window->visible);
  // Show brings back a window that Hide left minimized, and gives it the focus.
  app::handle_tray_menu_event(app, "show_app");
  EXPECT_FALSE(main_window->minimized);
  EXPECT_TRUE(main_window->visible);
  EXPECT_TRUE(main_window->focused);
  // A window that is both hidden and minimized is also brought back by Show.
  main_window->visible = false;
  main_window->minimized = true;
  app::handle_tray_menu_event(app, "show_app");
  EXPECT_TRUE(main_window->visible && !main_window->minimized);
}

// Exits after saving, so that the kinds saved are told on standard error before the exit.
class ExitReportingApp : public fakes::FakeApp {
 public:
  // Prints each entry of saved_kinds, then calls _Exit, which skips destructors and atexit
  // handlers, so the death test can match the output.
  [[noreturn]] void exit(int status) override {
    for (const auto kinds : saved_kinds) std::cerr << "saved kinds " << kinds << "\n";
    std::_Exit(status);
  }
};

TEST(Tray, QuitSavesEveryKindOfStateThenExitsWithZero) {
  // The pattern allows exactly one save line, equal to kAllStateKinds, so quit must save every
  // kind in a single call and then exit with 0.
  EXPECT_EXIT(
      {
        ExitReportingApp app;
        app::handle_tray_menu_event(app, "quit");
      },
      testing::ExitedWithCode(0), "^saved kinds " + std::to_string(shell::kAllStateKinds) + "\n$");
}

TEST(Tray, ClickTogglesTheMainWindowAndBringsBackAMinimizedOne) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  // The token is passed on to the window being shown; the next click uses an empty token and only
  // hides.
  app::handle_tray_icon_event(app, "host-token");
  EXPECT_TRUE(main_window->visible);
  EXPECT_TRUE(main_window->focused);
  EXPECT_EQ(main_window->activation_token, "host-token");
  app::handle_tray_icon_event(app, "");
  EXPECT_FALSE(main_window->visible);
  // A visible but minimized, unfocused window counts as not shown, so the click restores and
  // focuses it instead of hiding it.
  main_window->visible = true;
  main_window->minimized = true;
  main_window->focused = false;
  app::handle_tray_icon_event(app, "");
  EXPECT_TRUE(main_window->visible && !main_window->minimized && main_window->focused);
}

TEST(Tray, WhenNoTrayTakesTheIconItIsSaidAndAWindowStartedInTheTrayIsShown) {
  for (const bool started_in_tray : {false, true}) {
    fakes::FakeApp app;
    ASSERT_TRUE(app::setup_tray(app, true, "icon.png", false, started_in_tray));
    auto main_window = app.add_window("selo");
    testing::internal::CaptureStderr();
    // on_unseen stands for no tray accepting the icon; the message always appears, and the window
    // is shown only when the app started in the tray.
    app.tray->on_unseen(app);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              started_in_tray
                  ? "No tray on this desktop took the icon; the window is shown instead\n"
                  : "No tray on this desktop took the icon\n");
    EXPECT_EQ(main_window->visible, started_in_tray);
    EXPECT_EQ(main_window->focused, started_in_tray);
  }
}

TEST(ActivationShortcut, DebounceAcceptsFrom300MillisecondsOn) {
  using namespace std::chrono_literals;
  // A fixed point 10 s after the clock's epoch keeps the test independent of the current time.
  const auto start = app::ShortcutDebounce::Clock::time_point{} + 10s;
  app::ShortcutDebounce debounce(start);
  // The start time counts as the last accepted press. At 299 ms the press is refused and at 300 ms
  // accepted. At 500 ms it is only 200 ms after that and refused. At 700 ms it is 400 ms after 300
  // and accepted, so a refused press does not move the reference point.
  EXPECT_FALSE(debounce.accept(start + 299ms));
  EXPECT_TRUE(debounce.accept(start + 300ms));
  EXPECT_FALSE(debounce.accept(start + 500ms));
  EXPECT_TRUE(debounce.accept(start + 700ms));
}

TEST(ActivationShortcut, EmptyTextRegistersNothing) {
  fakes::FakeApp app;
  app::register_activation_shortcut(app, "");
  EXPECT_FALSE(app.shortcut);
}

TEST(ActivationShortcut, TextThatDoesNotParseIsFatalWithTheParseError) {
  fakes::FakeApp app;
  // EXPECT_DEATH treats the text as a regular expression, so the plus signs are escaped.
  EXPECT_DEATH(app::register_activation_shortcut(app, "Ctrl++"),
               "Unexpected error: Invalid accelerator \"Ctrl\\+\\+\"");
}

TEST(ActivationShortcut, ACombinationTakenElsewhereIsReportedAndTheAppRunsOn) {
  fakes::FakeApp app;
  // A non-empty shortcut_error makes the fake's registration fail with that message.
  app.shortcut_error = "Ctrl+Shift+K is already taken by another program";
  testing::internal::CaptureStderr();
  app::register_activation_shortcut(app, "CmdOrCtrl+Shift+K");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed to set global shortcut: Ctrl+Shift+K is already taken by another program\n");
}

TEST(ActivationShortcut, AFailureTheDesktopReportsLaterIsReportedTheSameWay) {
  fakes::FakeApp app;
  app::register_activation_shortcut(app, "CmdOrCtrl+Shift+K");
  // Registering installs a failure callback on the fake, which the test then calls the way the
  // desktop would.
  ASSERT_TRUE(app.shortcut_failure);
  testing::internal::CaptureStderr();
  app.shortcut_failure("this desktop gives programs no global shortcuts");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed to set global shortcut: this desktop gives programs no global shortcuts\n");
}

TEST(ActivationShortcut, TogglesOnThePressOnlyAndForTheRegisteredCombination) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  const auto registered = shell::parse_accelerator("Alt+Space").value();
  const auto other = shell::parse_accelerator("Alt+F1").value();
  // A debounce dated a second back accepts its first press. The two calls below must do nothing,
  // for a release and for another combination.
  app::ShortcutDebounce debounce(app::ShortcutDebounce::Clock::now() - std::chrono::seconds(1));
  app::handle_activation_shortcut(app, registered, registered, shell::KeyState::Released, debounce);
  EXPECT_FALSE(main_window->visible);
  app::handle_activation_shortcut(app, registered, other, shell::KeyState::Pressed, debounce);
  EXPECT_FALSE(main_window->visible);
  // A fresh debounce for the real press keeps the result independent of whether the earlier calls
  // used up the first one's acceptance.
  app::ShortcutDebounce fresh(app::ShortcutDebounce::Clock::now() - std::chrono::seconds(1));
  app::handle_activation_shortcut(app, registered, registered, shell::KeyState::Pressed, fresh);
  EXPECT_TRUE(main_window->visible);
  EXPECT_TRUE(main_window->focused);
}

}  // namespace
