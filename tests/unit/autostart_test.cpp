/*
 * Checks the pieces of start-at-login: Exec quoting for a desktop entry, the entry's text and its
 * path under the config folder, and spotting the launch flag. It also writes and removes the entry
 * on disk in a scratch folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/autostart/autostart_entry.h"
#include "app/autostart/start_at_login.h"
#include "scratch_dir.h"

namespace {

TEST(Autostart, exec_arguments_are_quoted_and_escaped_for_the_exec_key_and_its_string) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/harlune", "/usr/bin/harlune"},
      {"/opt/My Apps/harlune", R"("/opt/My Apps/harlune")"},
      {"/home/a$b/x", R"("/home/a\\$b/x")"},
      {"/home/a\"b/x", R"("/home/a\\"b/x")"},
      {"/home/a`b/x", R"("/home/a\\`b/x")"},
      {"/home/a\\b/x", R"("/home/a\\\\b/x")"},
      {"/home/100%/x", "/home/100%%/x"},
      {"", R"("")"},
  };
  for (const auto& [argument, written] : cases) EXPECT_EQ(app::exec_argument(argument), written);
}

TEST(Autostart, the_entry_starts_the_program_in_the_background) {
  EXPECT_EQ(app::autostart_entry_text("Harlune", "/opt/My Apps/harlune", "org.example.Harlune"),
            "[Desktop Entry]\nType=Application\nName=Harlune\n"
            "Exec=\"/opt/My Apps/harlune\" --autostart\nIcon=org.example.Harlune\n"
            "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(app::autostart_entry_path("/home/a/.config", "org.example.Harlune"),
            "/home/a/.config/autostart/org.example.Harlune.desktop");
  // Only an argument after the program's own name counts, and only the exact flag.
  EXPECT_TRUE(app::is_autostart_launch({"harlune", "--autostart"}));
  EXPECT_FALSE(app::is_autostart_launch({"--autostart"}));
  EXPECT_FALSE(app::is_autostart_launch({"harlune", "--autostart=no"}));
}

TEST(Autostart, the_entry_is_written_into_a_new_folder_and_a_users_own_is_left_as_written) {
  testsupport::ScratchDir home;
  const app::StartAtLogin login{home / "config/autostart/org.example.Harlune.desktop", "Harlune",
                                "org.example.Harlune"};
  // The autostart folder does not exist yet, so writing must make it.
  ASSERT_TRUE(app::write_autostart_entry(login, "/usr/bin/harlune"));
  EXPECT_EQ(testsupport::content(login.entry),
            app::autostart_entry_text("Harlune", "/usr/bin/harlune", "org.example.Harlune"));

  const std::string edited = "[Desktop Entry]\nExec=/usr/bin/harlune --autostart --verbose\n";
  std::ofstream(login.entry) << edited;
  // A second write finds the edited entry and leaves it as the user wrote it.
  ASSERT_TRUE(app::write_autostart_entry(login, "/usr/bin/harlune"));
  EXPECT_EQ(testsupport::content(login.entry), edited);

  ASSERT_TRUE(app::remove_autostart_entry(login));
  EXPECT_FALSE(std::filesystem::exists(login.entry));
  // Removing what is not there is no failure.
  EXPECT_TRUE(app::remove_autostart_entry(login));
}

TEST(Autostart, a_file_where_the_folder_should_be_is_an_error) {
  testsupport::ScratchDir home;
  // A plain file sits where the autostart folder belongs.
  std::ofstream(home / "autostart") << "not a folder";
  const app::StartAtLogin login{home / "autostart/org.example.Harlune.desktop", "Harlune",
                                "org.example.Harlune"};
  const auto written = app::write_autostart_entry(login, "/usr/bin/harlune");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("Cannot make the folder"), std::string::npos) << written.error();
  // The failed write left that file untouched.
  EXPECT_EQ(testsupport::content(home / "autostart"), "not a folder");
}

}  // namespace
