/*
 * Checks util::attachment_file_name, which turns a suggested name and the URL it came from into a
 * single file name. Folders and leading dots are stripped, control characters become underscores,
 * and invalid UTF-8 becomes U+FFFD. A name left unusable falls back to the URL's decoded last
 * segment, then to download.
 */
#include "util/attachment_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string name;
  std::string suggested;
  std::string url;
  std::string saved_as;
};

class AttachmentName : public testing::TestWithParam<NameCase> {};

TEST_P(AttachmentName, IsOnePlainFileName) {
  EXPECT_EQ(util::attachment_file_name(GetParam().suggested, GetParam().url), GetParam().saved_as);
}

// Query and fragment are dropped and %20 is decoded, giving cv final.pdf in every case that falls
// back to this URL.
const std::string file_url = "https://jobs.example.org/files/cv%20final.pdf?x=1#top";

INSTANTIATE_TEST_SUITE_P(
    Names, AttachmentName,
    testing::Values(
        NameCase{"plain", "report.pdf", file_url, "report.pdf"},
        NameCase{"climbing_out", "../x", file_url, "x"},
        NameCase{"climbing_far_out", "../../../../etc/cron.d/job", file_url, "job"},
        NameCase{"backslashes", "..\\..\\x.exe", file_url, "x.exe"},
        NameCase{"absolute", "/etc/passwd", file_url, "passwd"},
        NameCase{"parent_only", "..", file_url, "cv final.pdf"},
        NameCase{"empty", "", file_url, "cv final.pdf"},
        NameCase{"spaces_only", "   ", file_url, "cv final.pdf"},
        NameCase{"hidden", ".bashrc", file_url, "bashrc"},
        NameCase{"control_characters", "a\nb\x01.txt", file_url, "a_b_.txt"},
        NameCase{"not_utf8", "r\xFFsum\xE9.pdf", file_url, "r\xEF\xBF\xBDsum\xEF\xBF\xBD.pdf"},
        NameCase{"nothing_anywhere", "", "https://jobs.example.org/", "download"},
        NameCase{"url_segment_climbing_out", "", "https://jobs.example.org/a/..%2F..%2Fx", "x"},
        NameCase{"url_without_path", "", "https://jobs.example.org", "download"},
        NameCase{"blob_url", "", "blob:https://jobs.example.org/1f2e", "1f2e"}),
    [](const auto& test) { return test.param.name; });

TEST(AttachmentNameLength, LongNamesAreCutToWhatFileSystemsTakeKeepingTheExtension) {
  // 400 + 4 bytes: the stem is cut to 251 so that the name with .pdf fills exactly 255 bytes.
  const std::string kept = util::attachment_file_name(std::string(400, 'a') + ".pdf", "");
  EXPECT_EQ(kept, std::string(251, 'a') + ".pdf");
  // Cut before a character, never inside one ("é" is two bytes).
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
  const std::string cut = util::attachment_file_name(accented + ".txt", "");
  // 400 bytes of é plus .txt: a 251-byte stem would split a character, so the stem stops at 250
  // and the name is 254 bytes.
  EXPECT_EQ(cut, accented.substr(0, 250) + ".txt");
  // A name already at 255 bytes with no extension is left whole.
  const std::string exact(255, 'b');
  EXPECT_EQ(util::attachment_file_name(exact, ""), exact);
}

}  // namespace
