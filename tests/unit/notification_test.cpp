#include "shell/notification.h"

#include <gtest/gtest.h>

#include <string>

#include "util/utf8.h"

namespace {

using shell::max_notification_body_bytes;
using shell::max_notification_icon_bytes;
using shell::max_notification_title_bytes;
using shell::Notification;
using shell::within_limits;

TEST(NotificationLimits, ordinary_notifications_pass_unchanged) {
  const Notification cases[] = {
      {"Hi", "There", ""},
      {"Neue Stelle: Köchin (m/w/d)", "Zürich, 80 %", "https://jobs.example.org/logo.png"},
      {std::string(max_notification_title_bytes, 't'),
       std::string(max_notification_body_bytes, 'b'),
       std::string(max_notification_icon_bytes, 'i')},
      {"", "", ""},
  };
  for (const Notification& notification : cases) {
    const Notification bounded = within_limits(notification);
    EXPECT_EQ(bounded.title, notification.title);
    EXPECT_EQ(bounded.body, notification.body);
    EXPECT_EQ(bounded.icon, notification.icon);
  }
}

TEST(NotificationLimits, oversized_texts_are_cut_between_characters_and_marked) {
  // 129 MiB of title would make the session bus drop the connection.
  const std::string huge(129u << 20, 'a');
  // Three-byte characters, so that the bound falls inside one.
  std::string wide;
  while (wide.size() <= max_notification_body_bytes) wide += "\u4e0b";

  const Notification bounded = within_limits({huge, wide, "data:image/png;base64," + huge});

  EXPECT_LE(bounded.title.size(), max_notification_title_bytes);
  EXPECT_TRUE(bounded.title.ends_with("a\u2026"));
  EXPECT_LE(bounded.body.size(), max_notification_body_bytes);
  EXPECT_TRUE(bounded.body.ends_with("\u4e0b\u2026"));
  EXPECT_TRUE(util::is_valid_utf8(bounded.body));
  EXPECT_EQ(bounded.icon, "");
}

TEST(NotificationLimits, bytes_that_are_not_utf8_never_reach_the_bus) {
  const Notification bounded =
      within_limits({"Neue Stelle \xff", "\xc3(Z\xfcrich)", "logo\xfe.png"});
  EXPECT_EQ(bounded.title, "Neue Stelle \uFFFD");
  EXPECT_EQ(bounded.body, "\uFFFD(Z\uFFFDrich)");
  EXPECT_EQ(bounded.icon, "");
}

}  // namespace
