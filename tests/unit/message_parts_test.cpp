#include "shell/message_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string part(const std::string& id, unsigned index, unsigned count, const std::string& text) {
  return "\x01" + id + " " + std::to_string(index) + " " + std::to_string(count) + "\n" + text;
}

TEST(MessageParts, parts_in_order_give_the_whole_text_once_the_last_is_in) {
  shell::MessageParts parts;
  auto first = parts.add("t", part("m", 0, 3, "ab"));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first.value());
  ASSERT_TRUE(parts.add("t", part("m", 1, 3, "c\nd")));
  auto last = parts.add("t", part("m", 2, 3, "e"));
  ASSERT_TRUE(last && last.value());
  EXPECT_EQ(*last.value(), "abc\nde");
  EXPECT_EQ(parts.open_messages(), 0u);
}

TEST(MessageParts, malformed_or_out_of_order_parts_are_refused_and_drop_their_message) {
  for (const std::string& bad :
       {part("m", 1, 2, "x"), part("m", 2, 2, "x"), std::string("\x01m 0\nx"),
        std::string("\x01m 0 2"), std::string("\x01\n0 2\nx"), std::string("plain")}) {
    shell::MessageParts parts;
    EXPECT_FALSE(parts.add("t", bad)) << bad;
  }
  shell::MessageParts parts;
  ASSERT_TRUE(parts.add("t", part("m", 0, 3, "a")));
  EXPECT_FALSE(parts.add("t", part("m", 2, 3, "c")));
  EXPECT_EQ(parts.open_messages(), 0u);
}

TEST(MessageParts, pages_are_told_apart_by_token_and_only_a_few_messages_stay_open) {
  shell::MessageParts parts;
  ASSERT_TRUE(parts.add("page-a", part("m", 0, 2, "a")));
  ASSERT_TRUE(parts.add("page-b", part("m", 0, 2, "b")));
  auto a = parts.add("page-a", part("m", 1, 2, "A"));
  ASSERT_TRUE(a && a.value());
  EXPECT_EQ(*a.value(), "aA");

  for (int i = 0; i < 10; ++i) ASSERT_TRUE(parts.add("t", part(std::to_string(i), 0, 2, "x")));
  EXPECT_LE(parts.open_messages(), 4u);
}

}  // namespace
