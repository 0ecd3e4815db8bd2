/*
 * Checks shell::parse_accelerator against two tables: texts that must parse into a modifier set
 * and a key, and texts that must be refused with an exact message. It also checks that to_text
 * writes modifiers in one fixed order, whatever order they were parsed in.
 */
#include "shell/accelerator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::kModAlt;
using shell::kModControl;
using shell::kModShift;
using shell::kModSuper;

// One accepted text; name also becomes the test name's suffix, so it may hold only letters, digits
// and underscores.
struct Parsed {
  std::string name;
  std::string text;
  shell::Modifiers modifiers;
  std::string key;
};

class AcceleratorsThatParse : public testing::TestWithParam<Parsed> {};

// Equality covers both the modifier bits and the key text.
TEST_P(AcceleratorsThatParse, GiveTheirModifiersAndKey) {
  const auto& c = GetParam();
  const auto parsed = shell::parse_accelerator(c.text);
  // On failure, the parser's own error text is printed to show why the text was refused.
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed.value(), (shell::Accelerator{c.modifiers, c.key}));
}

// Spellings collapse: CmdOrCtrl and CommandOrControl give Control, Option gives Alt, and Meta
// gives Super. A key alone needs no modifier, and F24 is the highest function key accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorsThatParse,
    testing::Values(
        Parsed{"cmd_or_ctrl_is_control", "CmdOrCtrl+Shift+K", kModControl | kModShift, "K"},
        Parsed{"alt_space", "Alt+Space", kModAlt, "Space"},
        Parsed{"super_function_key", "Super+F1", kModSuper, "F1"},
        Parsed{"highest_function_key", "Ctrl+F24", kModControl, "F24"},
        Parsed{"option_is_alt", "CmdOrCtrl+Shift+Option+V", kModControl | kModShift | kModAlt, "V"},
        Parsed{"long_names", "CommandOrControl+Meta+Enter", kModControl | kModSuper, "Enter"},
        Parsed{"punctuation_key", "CmdOrCtrl+=", kModControl, "="},
        Parsed{"minus_key", "CmdOrCtrl+-", kModControl, "-"},
        Parsed{"bracket_key", "CmdOrCtrl+[", kModControl, "["},
        Parsed{"digit_key", "CmdOrCtrl+0", kModControl, "0"},
        Parsed{"plus_is_written_plus", "Ctrl+Plus", kModControl, "Plus"},
        Parsed{"named_key", "CmdOrCtrl+Shift+Backspace", kModControl | kModShift, "Backspace"},
        Parsed{"key_alone", "F12", 0, "F12"}),
    [](const auto& test) { return test.param.name; });

// One refused text and the whole message expected for it, compared exactly.
struct Refused {
  std::string name;
  std::string text;
  std::string error;
};

class AcceleratorsThatDoNotParse : public testing::TestWithParam<Refused> {};

// Refusals are checked by their message too, so the wording is part of what is tested.
TEST_P(AcceleratorsThatDoNotParse, SayWhy) {
  const auto& c = GetParam();
  const auto parsed = shell::parse_accelerator(c.text);
  // A parse that wrongly succeeds names the text it accepted.
  ASSERT_FALSE(parsed) << c.text << " parsed";
  EXPECT_EQ(parsed.error(), c.error);
}

// The rules these cases fix: + only separates parts, so the + key is spelled Plus. There is
// exactly one key, and it comes last. Each modifier may appear once, aliases included, and the
// message names the later spelling. Names are case-sensitive, and the message suggests the right
// case. No spaces are allowed anywhere, and F25 counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorsThatDoNotParse,
    testing::Values(
        Refused{"empty", "", "Invalid accelerator \"\": it is empty"},
        Refused{"plus_plus", "Ctrl++",
                "Invalid accelerator \"Ctrl++\": empty part between \"+\" signs (the + key is "
                "written \"Plus\")"},
        Refused{"trailing_plus", "Ctrl+",
                "Invalid accelerator \"Ctrl+\": empty part between \"+\" signs (the + key is "
                "written \"Plus\")"},
        Refused{"leading_plus", "+K",
                "Invalid accelerator \"+K\": empty part between \"+\" signs (the + key is "
                "written \"Plus\")"},
        Refused{"unknown_key", "Ctrl+Foo",
                "Invalid accelerator \"Ctrl+Foo\": unknown key or modifier \"Foo\""},
        Refused{"unknown_modifier", "Hyper+K",
                "Invalid accelerator \"Hyper+K\": unknown key or modifier \"Hyper\""},
        Refused{"function_key_out_of_range", "F25",
                "Invalid accelerator \"F25\": unknown key or modifier \"F25\""},
        Refused{"modifier_alone", "Shift",
                "Invalid accelerator \"Shift\": it ends with the modifier \"Shift\", not a key"},
        Refused{"modifiers_only", "Ctrl+Alt",
                "Invalid accelerator \"Ctrl+Alt\": it ends with the modifier \"Alt\", not a key"},
        Refused{"duplicate_modifier", "Ctrl+Shift+Ctrl+K",
                "Invalid accelerator \"Ctrl+Shift+Ctrl+K\": the modifier \"Ctrl\" appears twice"},
        Refused{"duplicate_under_another_name", "CmdOrCtrl+Control+K",
                "Invalid accelerator \"CmdOrCtrl+Control+K\": the modifier \"Control\" appears "
                "twice"},
        Refused{"two_keys", "Ctrl+K+L",
                "Invalid accelerator \"Ctrl+K+L\": the key \"K\" must come last, alone"},
        Refused{"lower_case_key", "Ctrl+k",
                "Invalid accelerator \"Ctrl+k\": unknown name \"k\" (names are case-sensitive: "
                "\"K\")"},
        Refused{"lower_case_modifier", "ctrl+K",
                "Invalid accelerator \"ctrl+K\": unknown name \"ctrl\" (names are "
                "case-sensitive: \"Ctrl\")"},
        Refused{"upper_case_named_key", "Alt+SPACE",
                "Invalid accelerator \"Alt+SPACE\": unknown name \"SPACE\" (names are "
                "case-sensitive: \"Space\")"},
        Refused{"lower_case_function_key", "Super+f1",
                "Invalid accelerator \"Super+f1\": unknown name \"f1\" (names are "
                "case-sensitive: \"F1\")"},
        Refused{"spaces_around_plus", "Ctrl + K",
                "Invalid accelerator \"Ctrl + K\": spaces are not allowed"},
        Refused{"trailing_space", "Ctrl+K ",
                "Invalid accelerator \"Ctrl+K \": spaces are not allowed"}),
    [](const auto& test) { return test.param.name; });

// Parsing keeps the set of modifiers, not their order or spelling.
TEST(AcceleratorText, NamesModifiersInOneOrder) {
  const auto parsed = shell::parse_accelerator("Super+Shift+Alt+CmdOrCtrl+K");
  ASSERT_TRUE(parsed);
  // Written back in the order Ctrl, Alt, Shift, Super, with CmdOrCtrl written Ctrl.
  EXPECT_EQ(shell::to_text(parsed.value()), "Ctrl+Alt+Shift+Super+K");
}

}  // namespace
