#include "app/page_toasts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace {

using Calls = std::vector<std::string>;

// The texts reach the page as values of their own: whatever they hold, nothing is quoted into the
// function's body.
TEST(PageToasts, TextsGoUnchangedAsArgumentsToTheMainWindowOnly) {
  fakes::FakeApp app;
  auto main = app.add_window("selo");
  auto other = app.add_window("selo-1");
  app::show_toast(app, R"("); alert(1); (")");
  app::show_progress_toast(app, "download-1", "Downloading… 5%");
  app::end_progress_toast(app, "download-1");
  app::offer_show_in_folder(app, "在文件夹中显示", "token");
  EXPECT_EQ(
      main->page_calls,
      (Calls{
          R"(window.__selo.toasts.show(message) {"message":"\"); alert(1); (\""})",
          R"(window.__selo.toasts.showProgress(key, message) {"key":"download-1","message":"Downloading… 5%"})",
          R"(window.__selo.toasts.endProgress(key) {"key":"download-1"})",
          R"(window.__selo.toasts.offerShowInFolder(label, token) {"label":"在文件夹中显示","token":"token"})"}));
  EXPECT_TRUE(other->page_calls.empty());
}

TEST(PageToasts, WithoutAMainWindowNothingHappens) {
  fakes::FakeApp app;
  auto other = app.add_window("selo-1");
  app::show_toast(app, "Start downloading~");
  EXPECT_TRUE(other->page_calls.empty());
}

}  // namespace
