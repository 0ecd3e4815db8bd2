#include "shell/notification.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/notification_icon.h"
#include "util/utf8.h"

namespace {

using shell::max_notification_body_bytes;
using shell::max_notification_icon_bytes;
using shell::max_notification_title_bytes;
using shell::Notification;
using shell::NotificationIconSource;
using shell::within_limits;
using From = NotificationIconSource::From;

// The first bytes of a PNG file, as far as any check looks.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
// The same as base64.
constexpr const char* kPngBase64 = "iVBORw0KGgoAAAANSUhEUg==";

TEST(NotificationLimits, ordinary_notifications_pass_unchanged) {
  const Notification cases[] = {
      {"Hi", "There", ""},
      {"Neue Stelle: Köchin (m/w/d)", "Zürich, 80 %", kPng},
      {std::string(max_notification_title_bytes, 't'),
       std::string(max_notification_body_bytes, 'b'),
       kPng + std::string(max_notification_icon_bytes - kPng.size(), '\0')},
      {"", "", ""},
  };
  for (const Notification& notification : cases) {
    const Notification bounded = within_limits(notification);
    EXPECT_EQ(bounded.title, notification.title);
    EXPECT_EQ(bounded.body, notification.body);
    EXPECT_EQ(bounded.icon_image, notification.icon_image);
  }
}

TEST(NotificationLimits, oversized_texts_are_cut_between_characters_and_marked) {
  // 129 MiB of title would make the session bus drop the connection.
  const std::string huge(129u << 20, 'a');
  // Three-byte characters, so that the bound falls inside one.
  std::string wide;
  while (wide.size() <= max_notification_body_bytes) wide += "\u4e0b";

  const Notification bounded = within_limits({huge, wide, kPng + huge});

  EXPECT_LE(bounded.title.size(), max_notification_title_bytes);
  EXPECT_TRUE(bounded.title.ends_with("a\u2026"));
  EXPECT_LE(bounded.body.size(), max_notification_body_bytes);
  EXPECT_TRUE(bounded.body.ends_with("\u4e0b\u2026"));
  EXPECT_TRUE(util::is_valid_utf8(bounded.body));
  EXPECT_EQ(bounded.icon_image, "");
}

TEST(NotificationLimits, bytes_that_are_not_utf8_or_no_image_never_reach_the_server) {
  const Notification bounded =
      within_limits({"Neue Stelle \xff", "\xc3(Z\xfcrich)", "/etc/passwd"});
  EXPECT_EQ(bounded.title, "Neue Stelle \uFFFD");
  EXPECT_EQ(bounded.body, "\uFFFD(Z\uFFFDrich)");
  EXPECT_EQ(bounded.icon_image, "");
}

TEST(NotificationIcons, only_web_addresses_and_bounded_data_images_give_an_icon) {
  const std::string big_png_base64 = "iVBORw0KGgo" + std::string(400 * 1024, 'A');
  const struct {
    std::string icon;
    From from;
  } cases[] = {
      {"https://jobs.example.org/logo.png", From::Web},
      {"HTTP://jobs.example.org/logo", From::Web},
      {"https://127.0.0.1:18644/i.png?size=64", From::Web},
      {std::string("data:image/png;base64,") + kPngBase64, From::Data},
      {std::string("DATA:Image/PNG;BASE64,") + kPngBase64, From::Data},
      // Local files, whatever the spelling, and every other scheme.
      {"/etc/passwd", From::Nothing},
      {"file:///etc/passwd", From::Nothing},
      {"FILE:/home/ana/.ssh/id_rsa", From::Nothing},
      {"~/.ssh/id_rsa", From::Nothing},
      {"dialog-warning", From::Nothing},
      {"javascript:alert(1)", From::Nothing},
      {"smb://server/share/x.png", From::Nothing},
      {"selo://localhost/icon.png", From::Nothing},
      {"https://user:secret@jobs.example.org/logo.png", From::Nothing},
      {"https:///etc/passwd", From::Nothing},
      {"https://jobs.example.org/a b.png", From::Nothing},
      {"", From::Nothing},
      // Data URLs: only base64 images of known kinds whose bytes are one, and not too large.
      {"data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=", From::Nothing},
      {"data:text/plain;base64,aVZCT1J3MEtHZ28=", From::Nothing},
      {"data:image/png,%89PNG", From::Nothing},
      {"data:image/png;base64,aGVsbG8gd29ybGQ=", From::Nothing},
      {"data:image/png;base64,iVBORw0KGgo*AAAA", From::Nothing},
      {"data:image/png;base64," + big_png_base64, From::Nothing},
      {"data:image/png;base64", From::Nothing},
  };
  for (const auto& c : cases) {
    const auto source = shell::notification_icon_source(c.icon);
    EXPECT_EQ(source.from, c.from) << c.icon.substr(0, 80);
    EXPECT_EQ(source.url, c.from == From::Web ? c.icon : "");
    EXPECT_EQ(source.image, c.from == From::Data ? kPng : "");
  }
}

TEST(NotificationIcons, images_are_told_by_how_they_begin) {
  const std::pair<std::string, bool> cases[] = {
      {kPng, true},
      {"\xff\xd8\xff\xe0", true},
      {"GIF89a\x01\x00", true},
      {"GIF87a", true},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
      {std::string("\0\0\1\0\1\0", 6), true},
      {"BM6\x00", true},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", false},
      {"<!doctype html>", false},
      {"root:x:0:0:root:/root:/bin/bash", false},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), false},
      {"\x89PN", false},
      {"", false},
  };
  for (const auto& [bytes, image] : cases) EXPECT_EQ(shell::is_icon_image(bytes), image) << bytes;
}

}  // namespace
