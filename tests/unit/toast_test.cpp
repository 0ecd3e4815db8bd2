#include "util/toast.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "fakes.h"
#include "util/download_message.h"

namespace {

using util::DownloadMessageKind;

TEST(Toast, DownloadTextsAreCalledUnchangedInTheMainWindow) {
  fakes::FakeApp app;
  auto main = app.add_window("selo");
  auto other = app.add_window("selo-1");
  for (const char* language : {"en", "zh"}) {
    for (auto kind :
         {DownloadMessageKind::Start, DownloadMessageKind::Success, DownloadMessageKind::Failure}) {
      const std::string text = util::get_download_message_with_lang(kind, language);
      util::show_toast(app, text);
      EXPECT_EQ(main->scripts.back(), "seloToast(\"" + text + "\");");
    }
  }
  EXPECT_EQ(main->scripts.front(), "seloToast(\"Start downloading~\");");
  EXPECT_TRUE(other->scripts.empty());
}

TEST(Toast, WithoutAMainWindowNothingHappens) {
  fakes::FakeApp app;
  auto other = app.add_window("selo-1");
  util::show_toast(app, "Start downloading~");
  EXPECT_TRUE(other->scripts.empty());
}

struct MessageCase {
  std::string name;
  std::string message;
};

class ToastMessage : public testing::TestWithParam<MessageCase> {};

// Whatever the message holds, the script is one call whose argument is exactly that message.
TEST_P(ToastMessage, StaysInsideItsStringLiteral) {
  const std::string& message = GetParam().message;
  fakes::FakeApp app;
  auto main = app.add_window("selo");
  util::show_toast(app, message);
  ASSERT_EQ(main->scripts.size(), 1u);
  const std::string& script = main->scripts[0];
  const std::string head = "seloToast(", tail = ");";
  ASSERT_TRUE(script.starts_with(head) && script.ends_with(tail)) << script;
  const std::string literal = script.substr(head.size(), script.size() - head.size() - tail.size());

  // The literal uses only escapes that JSON shares, so a JSON parser reads it as the page would;
  // it fails to parse if anything in the message closed the string early.
  const auto parsed = nlohmann::json::parse(literal, nullptr, false);
  ASSERT_TRUE(parsed.is_string()) << literal;
  EXPECT_EQ(parsed.get<std::string>(), message);

  for (const std::string forbidden : {"\n", "\r", "\u2028", "\u2029", "</"}) {
    EXPECT_EQ(literal.find(forbidden), std::string::npos) << literal;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, ToastMessage,
    testing::Values(MessageCase{"quotes", "say \"hi\""},
                    MessageCase{"backslashes", "back\\slash\\"},
                    MessageCase{"closing_the_call", "\"); alert(1); (\""},
                    MessageCase{"line_breaks_and_tab", "line\nbreak\r\nand\ttab"},
                    MessageCase{"closing_the_script_element", "</script><script>x()</script>"},
                    MessageCase{"line_and_paragraph_separators", "separators\u2028and\u2029"},
                    MessageCase{"nul_and_bell", std::string("nul\0bell\x07", 9)},
                    MessageCase{"chinese", "done~ 下载成功"}),
    [](const auto& test) { return test.param.name; });

TEST(Toast, TextThatIsNotUtf8ArrivesWithReplacementCharacters) {
  fakes::FakeApp app;
  auto main = app.add_window("selo");
  util::show_toast(app, "bad\xFF");
  EXPECT_EQ(main->scripts.at(0), "seloToast(\"bad\uFFFD\");");
}

}  // namespace
