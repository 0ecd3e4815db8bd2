// Start-up failures end the process with the message, ": " and the error, and an abort.
#include <gtest/gtest.h>

#include <fstream>

#include "app/config/config.h"
#include "app/window/build_window.h"
#include "app/window/multi_window_state.h"
#include "fakes.h"
#include "util/data_dir.h"
#include "util/fatal.h"

namespace {

app::SeloConfig config_with_url_type(const std::string& url_type) {
  app::SeloConfig selo;
  app::WindowConfig window;
  window.url = "https://jobs.example.org/";
  window.url_type = url_type;
  window.width = 1200;
  window.height = 780;
  selo.windows.push_back(window);
  return selo;
}

using FatalPaths = ::testing::Test;

TEST(FatalPaths, a_fatal_error_prints_message_colon_error_and_aborts) {
  EXPECT_EXIT(util::fatal("Failed to build window", "boom"), ::testing::KilledBySignal(SIGABRT),
              "^Failed to build window: boom\n$");
  EXPECT_EXIT(util::fatal("Failed to get data dirname"), ::testing::KilledBySignal(SIGABRT),
              "^Failed to get data dirname\n$");
}

std::shared_ptr<const app::Config> checked(app::SeloConfig selo) {
  return app::Config::checked(std::move(selo), {"Product", "com.example.test", "1"});
}

TEST(FatalPaths, the_configuration_is_refused_once_for_what_no_window_can_be_built_from) {
  for (const char* url_type : {"Web", "file", ""}) {
    EXPECT_EXIT(checked(config_with_url_type(url_type)), ::testing::KilledBySignal(SIGABRT),
                "^url type can only be web or local\n$")
        << url_type;
  }
  EXPECT_EXIT(checked(app::SeloConfig{}), ::testing::KilledBySignal(SIGABRT),
              "^At least one window configuration is required\n$");
  // Only the first window configuration is read.
  app::SeloConfig selo = config_with_url_type("local");
  selo.windows.push_back(config_with_url_type("file").windows[0]);
  EXPECT_EQ(checked(std::move(selo))->main_window().url_type, "local");
}

TEST(FatalPaths, window_building_ends_when_the_data_folder_cannot_be_made) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "selo-fatal-paths";
  std::filesystem::create_directories(base);
  fakes::FakeApp app;
  // A parent that is a file, not a folder, is a real failure.
  std::ofstream(base / "file") << "x";
  app.config = base / "file" / "config";
  EXPECT_EXIT(app::build_start_window(app, checked(config_with_url_type("web")), "selo"),
              ::testing::KilledBySignal(SIGABRT),
              "^Can't create dir " + (base / "file" / "config" / "Product").string() + "\n$");
  std::filesystem::remove_all(base);
}

TEST(FatalPaths, a_new_accounts_missing_folders_are_created_private_and_existing_ones_kept) {
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / "selo-new-home";
  fs::remove_all(home);
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  const fs::perms home_before = fs::status(home).permissions();

  const auto dir = util::ensure_data_dir(home / ".config", "Product");
  EXPECT_EQ(dir, home / ".config" / "Product");
  for (const fs::path& created : {home / ".config", dir}) {
    EXPECT_TRUE(fs::is_directory(created));
    EXPECT_EQ(fs::status(created).permissions() & fs::perms::all, fs::perms::owner_all) << created;
  }
  EXPECT_EQ(fs::status(home).permissions(), home_before);
  fs::remove_all(home);
}

TEST(FatalPaths, the_data_directory_is_created_once_and_an_existing_one_left_alone) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "selo-data-dir";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  const auto dir = util::ensure_data_dir(base, "Product");
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  std::ofstream(dir / "kept") << "x";
  util::ensure_data_dir(base, "Product");
  EXPECT_TRUE(std::filesystem::exists(dir / "kept"));
  std::filesystem::remove_all(base);
}

TEST(WindowBuilding, the_spec_follows_the_first_window_configuration) {
  fakes::FakeApp app;
  app.config = std::filesystem::temp_directory_path();
  app::SeloConfig selo = config_with_url_type("local");
  app::WindowConfig& w = selo.windows[0];
  w.min_height = 800;
  w.enable_wasm = true;
  w.ignore_certificate_errors = true;
  w.dark_mode = true;
  selo.proxy_url = "not a url";
  selo.user_agent = {"m", "l", "w"};
  selo.windows.push_back(config_with_url_type("web").windows[0]);  // never read
  ASSERT_TRUE(
      app::build_start_window(app, app::Config::checked(std::move(selo), {"P", "i", "1"}), "selo"));
  const shell::WindowSpec& spec = app.built.back();
  EXPECT_EQ(spec.start, "https://jobs.example.org/");
  EXPECT_FALSE(spec.visible);
  EXPECT_EQ(spec.title, "");
  EXPECT_EQ(spec.user_agent, "l");
  ASSERT_TRUE(spec.min_inner_size);
  EXPECT_EQ(spec.min_inner_size->width, 1200);
  EXPECT_EQ(spec.min_inner_size->height, 800);
  EXPECT_TRUE(spec.engine_features.ignore_certificate_errors);
  EXPECT_TRUE(spec.engine_features.shared_array_buffer);
  EXPECT_TRUE(spec.engine_features.webgpu);
  EXPECT_EQ(spec.theme, shell::Theme::Dark);
  EXPECT_FALSE(spec.proxy_url);
  EXPECT_FALSE(spec.new_window_handler);
  ASSERT_EQ(spec.init_scripts.size(), 8u);
  EXPECT_EQ(spec.init_scripts[0].rfind("window.seloConfig = {\"url\":", 0), 0u);
  EXPECT_EQ(spec.init_scripts[7], "");
}

TEST(WindowBuilding, secondary_labels_count_up_and_a_failed_build_uses_one) {
  fakes::FakeApp app;
  app.config = std::filesystem::temp_directory_path();
  const auto config = app::Config::checked(config_with_url_type("web"), {"P", "i", "1"});
  app.manage(std::make_shared<app::MultiWindowState>(config));
  app.build_error = "no display";
  app::open_new_window(app);
  app.build_error.clear();
  app::open_new_window(app);
  const auto page_window =
      app::handle_new_window_request(app, config, {"https://jobs.example.org:8443/path?q", {}});
  ASSERT_EQ(app.built.size(), 3u);
  EXPECT_EQ(app.built[0].label, "selo-1");
  EXPECT_EQ(app.built[1].label, "selo-2");
  EXPECT_EQ(app.built[2].label, "selo-3");
  ASSERT_TRUE(page_window);
  auto* fake = static_cast<fakes::FakeWindow*>(page_window.get());
  // The page's window follows its page's title, and shows the host until the page has one.
  EXPECT_EQ(app.built[2].title, "");
  EXPECT_EQ(app.built[2].untitled_title, "jobs.example.org");
  EXPECT_EQ(app.built[1].untitled_title, "P");
  EXPECT_TRUE(fake->focused);
  EXPECT_TRUE(static_cast<fakes::FakeWindow*>(app.window("selo-2").get())->visible);
}

}  // namespace
