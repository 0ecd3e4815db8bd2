#include "app/site_permissions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "scratch_dir.h"

namespace {

using app::PermissionAnswers;
using shell::PermissionKind;
using shell::PermissionRequest;
using shell::PermissionVerdict;
using enum PermissionKind;

constexpr const char* kStart = "https://jobs.example.org/start";

struct DecisionCase {
  const char* name;
  PermissionRequest request;
  PermissionAnswers answers;
  PermissionVerdict expected;
};

TEST(SitePermissions, DecisionFollowsTheOriginAndTheStoredAnswers) {
  const PermissionAnswers camera_allowed{{"https://jobs.example.org", {{Camera, true}}}};
  const PermissionAnswers camera_blocked{{"https://jobs.example.org", {{Camera, false}}}};
  const DecisionCase cases[] = {
      {"first request of the site is asked",
       {"https://jobs.example.org", {Camera}},
       {},
       PermissionVerdict::Ask},
      {"another host of the same site is the site",
       {"https://www.example.org:8443", {Location}},
       {},
       PermissionVerdict::Ask},
      {"allowed kind is allowed without asking",
       {"https://jobs.example.org", {Camera}},
       camera_allowed,
       PermissionVerdict::Allow},
      {"blocked kind is blocked without asking",
       {"https://jobs.example.org", {Camera}},
       camera_blocked,
       PermissionVerdict::Block},
      {"an unanswered kind beside an allowed one is asked",
       {"https://jobs.example.org", {Camera, Microphone}},
       camera_allowed,
       PermissionVerdict::Ask},
      {"a blocked kind beside an unanswered one blocks",
       {"https://jobs.example.org", {Camera, Microphone}},
       camera_blocked,
       PermissionVerdict::Block},
      {"answers of one origin do not carry to another of the site",
       {"https://www.example.org", {Camera}},
       camera_allowed,
       PermissionVerdict::Ask},
      {"another site is refused", {"https://example.com", {Camera}}, {}, PermissionVerdict::Block},
      {"a look-alike suffix is another site",
       {"https://example.org.evil.com", {Camera}},
       {},
       PermissionVerdict::Block},
      {"plain http of an https site is refused",
       {"http://jobs.example.org", {Location}},
       {},
       PermissionVerdict::Block},
      {"another site with a stored allow is still refused",
       {"https://example.com", {Camera}},
       {{"https://example.com", {{Camera, true}}}},
       PermissionVerdict::Block},
      {"an origin without a host is refused",
       {"about:blank", {Camera}},
       {},
       PermissionVerdict::Block},
      {"an unreadable origin is refused", {"", {Notifications}}, {}, PermissionVerdict::Block},
      {"a request of no kind is refused",
       {"https://jobs.example.org", {}},
       {},
       PermissionVerdict::Block},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::decide_permission(c.request, kStart, c.answers), c.expected) << c.name;
  }
}

TEST(SitePermissions, PlainHttpSiteAcceptsItsOwnSchemeAndHttps) {
  constexpr const char* start = "http://127.0.0.1:18645/page.html";
  EXPECT_EQ(app::decide_permission({"http://127.0.0.1:18645", {Screen}}, start, {}),
            PermissionVerdict::Ask);
  EXPECT_EQ(app::decide_permission({"https://127.0.0.1:18644", {Screen}}, start, {}),
            PermissionVerdict::Ask);
  EXPECT_EQ(app::decide_permission({"http://127.0.0.2:18645", {Screen}}, start, {}),
            PermissionVerdict::Block);
}

TEST(SitePermissions, FileKeepsKnownKindsAndDropsWhatDoesNotRead) {
  const auto answers = app::parse_permission_answers(R"({
    "https://a.example.org": {"camera": true, "microphone": false, "printer": true, "screen": 1},
    "https://b.example.org": "yes"
  })");
  EXPECT_EQ(answers,
            (PermissionAnswers{{"https://a.example.org", {{Camera, true}, {Microphone, false}}}}));
  EXPECT_EQ(app::parse_permission_answers(app::format_permission_answers(answers)), answers);
  for (const char* broken : {"", "[]", "{", "null", "{\"x\": [true]}"})
    EXPECT_TRUE(app::parse_permission_answers(broken).empty()) << broken;
}

// Answers as a run of the program has them once load() has read the file.
std::shared_ptr<app::SitePermissions> loaded(const std::filesystem::path& data) {
  auto permissions = std::make_shared<app::SitePermissions>(data, kStart);
  permissions->load();
  return permissions;
}

TEST(SitePermissions, AnswersAreRememberedAcrossRunsAndForgotten) {
  testsupport::ScratchDir dir;
  const auto data = dir.path() / "data";
  const PermissionRequest call{"https://jobs.example.org", {Camera, Microphone}};
  {
    auto permissions = loaded(data);
    EXPECT_EQ(permissions->decide(call), PermissionVerdict::Ask);
    ASSERT_TRUE(permissions->remember(call, true));
    // Another site's answer is never stored.
    ASSERT_TRUE(permissions->remember({"https://example.com", {Camera}}, true));
  }
  auto later = loaded(data);
  EXPECT_EQ(later->decide(call), PermissionVerdict::Allow);
  EXPECT_EQ(later->decide({"https://jobs.example.org", {Microphone}}), PermissionVerdict::Allow);
  EXPECT_EQ(later->decide({"https://example.com", {Camera}}), PermissionVerdict::Block);

  ASSERT_TRUE(later->forget());
  EXPECT_FALSE(std::filesystem::exists(data / app::site_permissions_file_name));
  EXPECT_EQ(later->decide(call), PermissionVerdict::Ask);
  EXPECT_EQ(loaded(data)->decide(call), PermissionVerdict::Ask);
}

TEST(SitePermissions, NothingIsAskedBeforeTheAnswersAreRead) {
  testsupport::ScratchDir dir;
  app::SitePermissions permissions(dir.path(), kStart);
  EXPECT_EQ(permissions.decide({"https://jobs.example.org", {Camera}}), PermissionVerdict::Block);
  permissions.load();
  EXPECT_EQ(permissions.decide({"https://jobs.example.org", {Camera}}), PermissionVerdict::Ask);
}

TEST(SitePermissions, AnUnreadableFileMeansNoAnswersAndIsLeftAsItIs) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> put;
  } cases[] = {
      {"a directory", [](const auto& path) { std::filesystem::create_directory(path); }},
      {"a pipe", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a link to /dev/zero",
       [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"a file of 2 MiB",
       [](const auto& path) { std::ofstream(path) << std::string(2 << 20, '{'); }},
  };
  const PermissionRequest call{"https://jobs.example.org", {Camera}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const auto path = dir.path() / app::site_permissions_file_name;
    c.put(path);
    const auto type_before = std::filesystem::symlink_status(path).type();
    // Forgotten even before the file was looked at.
    ASSERT_TRUE(app::SitePermissions(dir.path(), kStart).forget());
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type_before);

    auto permissions = loaded(dir.path());
    EXPECT_EQ(permissions->decide(call), PermissionVerdict::Ask);
    // The answer holds for this run, and what is at the path stays.
    ASSERT_TRUE(permissions->remember(call, true));
    EXPECT_EQ(permissions->decide(call), PermissionVerdict::Allow);
    ASSERT_TRUE(permissions->forget());
    EXPECT_EQ(permissions->decide(call), PermissionVerdict::Ask);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type_before);
  }
}

TEST(SitePermissions, PromptNamesTheHostAndEveryKind) {
  EXPECT_EQ(shell::permission_prompt_text({"http://127.0.0.1:18645", {Camera}}),
            "127.0.0.1 wants to use your camera");
  EXPECT_EQ(shell::permission_prompt_text({"https://jobs.example.org", {Camera, Microphone}}),
            "jobs.example.org wants to use your camera and your microphone");
  EXPECT_EQ(
      shell::permission_prompt_text({"https://a.example.org", {Screen, Location, Notifications}}),
      "a.example.org wants to use your screen, your location and desktop notifications");
}

}  // namespace
