#include "util/unique_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Entry { File, Folder, DanglingLink };

struct Present {
  std::string name;
  Entry kind = Entry::File;
};

struct NameCase {
  std::string name;
  std::vector<Present> present;
  std::string wanted;
  std::string result;
};

class FreeName : public testing::TestWithParam<NameCase> {};

TEST_P(FreeName, IsTheFirstNameWithoutAnEntry) {
  const testsupport::ScratchDir dir;
  for (const auto& entry : GetParam().present) {
    const fs::path path = dir / entry.name;
    switch (entry.kind) {
      case Entry::File:
        std::ofstream(path) << "kept";
        break;
      case Entry::Folder:
        fs::create_directory(path);
        break;
      case Entry::DanglingLink:
        fs::create_symlink(dir / "nowhere", path);
        break;
    }
  }
  EXPECT_EQ(util::check_file_or_append((dir / GetParam().wanted).string()),
            (dir / GetParam().result).string());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FreeName,
    testing::Values(
        NameCase{"free_name_unchanged", {}, "report.pdf", "report.pdf"},
        NameCase{"first_number", {{"report.pdf"}}, "report.pdf", "report-1.pdf"},
        NameCase{"numbers_rise",
                 {{"report.pdf"}, {"report-1.pdf"}, {"report-2.pdf"}},
                 "report.pdf",
                 "report-3.pdf"},
        NameCase{"number_raised", {{"report-7.pdf"}}, "report-7.pdf", "report-8.pdf"},
        NameCase{"dash_without_number", {{"my-file.txt"}}, "my-file.txt", "my-file-1.txt"},
        NameCase{"last_extension_only", {{"archive.tar.gz"}}, "archive.tar.gz", "archive.tar-1.gz"},
        NameCase{"leading_zeros", {{"scan-007.png"}}, "scan-007.png", "scan-8.png"},
        NameCase{"plus_sign", {{"v-+3.txt"}}, "v-+3.txt", "v-4.txt"},
        NameCase{"two_plus_signs", {{"v-++3.txt"}}, "v-++3.txt", "v-++3-1.txt"},
        NameCase{"empty_after_dash", {{"a-.txt"}}, "a-.txt", "a--1.txt"},
        NameCase{"wraps_after_u32_max", {{"x-4294967295.bin"}}, "x-4294967295.bin", "x-0.bin"},
        NameCase{"beyond_u32_is_no_number",
                 {{"x-4294967296.bin"}},
                 "x-4294967296.bin",
                 "x-4294967296-1.bin"},
        NameCase{"folder_is_taken", {{"data.csv", Entry::Folder}}, "data.csv", "data-1.csv"},
        NameCase{
            "dangling_link_is_free", {{"gone.txt", Entry::DanglingLink}}, "gone.txt", "gone.txt"},
        NameCase{"no_extension_stays_without", {{"README"}}, "README", "README-1"},
        NameCase{"leading_dot_is_no_extension", {{".profile"}}, ".profile", ".profile-1"},
        NameCase{"invalid_utf8_replaced", {{"\xFF.txt"}}, "\xFF.txt", "\uFFFD-1.txt"}),
    [](const auto& test) { return test.param.name; });

}  // namespace
