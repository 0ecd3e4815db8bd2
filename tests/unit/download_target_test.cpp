/*
 * Tests how download targets choose and publish file names inside a download folder.
 * app::output_path checks a requested name against the folder first. DownloadTarget::create then
 * reserves a name by making a '.part' entry, write adds bytes to it, and publish moves it to a
 * free final name and returns the path used. When a name is taken, publish adds -1, -2 before the
 * extension. create_for_writer instead reserves a private folder whose 'file' path another writer
 * fills before publish. A target dropped before publishing removes what it made, and part_name
 * shortens long names so the part name fits the length limit.
 */
#include "app/invoke/download_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "scratch_dir.h"
#include "util/utf8.h"

namespace {

namespace fs = std::filesystem;
using app::DownloadTarget;

using testsupport::content;
using testsupport::listing;

// Passes exactly text.size() bytes with no terminator, and returns the target's status so callers
// can assert on it.
util::Status write(DownloadTarget& target, std::string_view text) {
  return target.write(std::as_bytes(std::span(text.data(), text.size())));
}

// One row of the output_path table: the test name, the requested file name, and whether a path is
// expected back.
struct PathCase {
  std::string name;
  std::string filename;
  bool accepted;
};

class OutputPath : public testing::TestWithParam<PathCase> {};

// Every name is checked against the same folder, and a refused name must report exactly 'Invalid
// output path'.
TEST_P(OutputPath, OnlyNamesBelowTheFolderAreAccepted) {
  const auto path = app::output_path("/home/u/Downloads", GetParam().filename);
  EXPECT_EQ(path.ok(), GetParam().accepted);
  if (!path) {
    EXPECT_EQ(path.error(), "Invalid output path");
  }
}

// The table sets the rules. A backslash is an ordinary character and '.' steps are dropped, but
// any '..' is refused, even one that would stay inside. Names with no final file part ('', '.',
// 'a/', 'a/.') are refused, as are an embedded NUL and bytes that are not UTF-8. The NUL case is
// built with an explicit length of 9 so the NUL survives.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputPath,
    testing::Values(PathCase{"plain", "report.pdf", true}, PathCase{"subfolder", "a/b.txt", true},
                    PathCase{"current_folder_steps", "./a/./b.txt", true},
                    PathCase{"backslash_is_a_character", "a\\b.txt", true},
                    PathCase{"absolute", "/etc/cron.d/job", false},
                    PathCase{"parent", "../x.txt", false},
                    PathCase{"parent_deeper", "a/../../x.txt", false},
                    PathCase{"parent_that_stays_inside", "a/../x.txt", false},
                    PathCase{"only_parent", "..", false}, PathCase{"only_current", ".", false},
                    PathCase{"empty", "", false}, PathCase{"ends_in_folder", "a/", false},
                    PathCase{"ends_in_current", "a/.", false},
                    PathCase{"nul", std::string("x.txt\0.sh", 9), false},
                    PathCase{"not_utf8", "x\xFF.txt", false}),
    [](const auto& test) { return test.param.name; });

// Gives each test a fresh scratch folder and builds OutputPath values for it directly rather than
// through output_path.
class Target : public testing::Test {
 protected:
  util::Result<DownloadTarget> create(const std::string& filename) {
    return DownloadTarget::create(app::OutputPath{dir.path(), filename});
  }
  util::Result<DownloadTarget> create_for_writer(const std::string& filename) {
    return DownloadTarget::create_for_writer(app::OutputPath{dir.path(), filename});
  }
  testsupport::ScratchDir dir;
};

// Both names are reserved at create time: the second create sees report.pdf.part and takes
// report-1.pdf.part. Publishing in the opposite order still gives each target the number it
// reserved, so 'first' ends in report.pdf.
TEST_F(Target, OverlappingDownloadsOfOneNameGetTwoNamesAndKeepTheirBytes) {
  auto first = create("report.pdf");
  auto second = create("report.pdf");
  ASSERT_TRUE(first && second);
  // Until they are complete, neither holds a final name.
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"report.pdf.part", "report-1.pdf.part"}));
  ASSERT_TRUE(write(*second, "second"));
  ASSERT_TRUE(write(*first, "first"));
  const auto second_path = second->publish();
  const auto first_path = first->publish();
  ASSERT_TRUE(first_path && second_path);
  EXPECT_EQ(first_path.value(), dir / "report.pdf");
  EXPECT_EQ(second_path.value(), dir / "report-1.pdf");
  EXPECT_EQ(content(dir / "report.pdf"), "first");
  EXPECT_EQ(content(dir / "report-1.pdf"), "second");
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"report.pdf", "report-1.pdf"}));
}

// After the target reserved report.pdf, an outside writer creates that name and another target
// holds report-1. publish must skip both and land on report-2.pdf without overwriting either.
TEST_F(Target, ANameTakenFromOutsideMeanwhileIsNeverReplaced) {
  auto target = create("report.pdf");
  ASSERT_TRUE(target);
  ASSERT_TRUE(write(*target, "download"));
  std::ofstream(dir / "report.pdf") << "saved by someone else";
  auto other = create("report.pdf");  // holds report-1.pdf
  ASSERT_TRUE(other);

  const auto path = target->publish();
  ASSERT_TRUE(path);
  EXPECT_EQ(path.value(), dir / "report-2.pdf");
  EXPECT_EQ(content(dir / "report.pdf"), "saved by someone else");
  EXPECT_EQ(content(dir / "report-2.pdf"), "download");
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"report.pdf", "report-1.pdf.part", "report-2.pdf"}));
}

// A dangling symlink and a leftover part file both count as taken. The link is not followed
// ('nowhere' is never created) and the stale part keeps its content, so the new targets take the
// -1 names.
TEST_F(Target, EntriesThatAreNotFreeFilesAreSkippedAndLeftAlone) {
  fs::create_symlink(dir / "nowhere", dir / "link.txt");
  std::ofstream(dir / "stale.txt.part") << "left by a killed run";
  auto past_link = create("link.txt");
  auto past_stale = create("stale.txt");
  ASSERT_TRUE(past_link && past_stale);
  ASSERT_TRUE(past_link->publish() && past_stale->publish());
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(content(dir / "stale.txt.part"), "left by a killed run");
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"link.txt", "link-1.txt", "stale.txt.part", "stale-1.txt"}));
}

// The braces end the target's life before the listing, so its destructor must remove the part file
// holding 'half'.
TEST_F(Target, ATargetDroppedBeforePublishingLeavesNothing) {
  {
    auto target = create("report.pdf");
    ASSERT_TRUE(target);
    ASSERT_TRUE(write(*target, "half"));
  }
  EXPECT_TRUE(listing(dir.path()).empty());
}

// A directory symlink inside the folder is refused with 'Not a directory' rather than followed, so
// nothing reaches the outside folder. A missing subfolder is not created either.
TEST_F(Target, SubfoldersMustExistAndBeRealFolders) {
  const testsupport::ScratchDir outside;
  fs::create_directory(dir / "sub");
  fs::create_directory_symlink(outside.path(), dir / "escape");

  auto inside = create("sub/a.txt");
  ASSERT_TRUE(inside);
  ASSERT_TRUE(inside->publish());
  EXPECT_TRUE(fs::exists(dir / "sub" / "a.txt"));

  const auto missing = create("none/a.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  const auto through_link = create("escape/a.txt");
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error(), "Not a directory");
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// A 304-byte name is refused with the file system's own message, and create leaves no entry
// behind.
TEST_F(Target, ANameTooLongForTheFileSystemIsRefused) {
  const auto target = create(std::string(300, 'n') + ".txt");
  ASSERT_FALSE(target);
  EXPECT_EQ(target.error(), "File name too long");
  EXPECT_TRUE(listing(dir.path()).empty());
}

// What the web view does with the path it is given: it creates the file, writes a temporary file
// of its own beside it and moves that over the file at the end.
void write_as_the_web_view(const fs::path& path, const std::string& text) {
  // Creates path, then writes a sibling named path plus '.wkdownload' and renames it over path.
  // The folder holding path must therefore allow new entries beside it.
  std::ofstream(path) << "";
  std::ofstream(path.string() + ".wkdownload") << text;
  fs::rename(path.string() + ".wkdownload", path);
}

TEST_F(Target, EveryNameTheFileSystemAcceptsCanBeDownloaded) {
  // Final names of 250 to 255 bytes (length - 4 'n's plus '.pdf') test the limits. A plain '.part'
  // suffix would push the longer ones past 255 bytes, and the writer's temporary name is longer
  // still. Neither reservation may make a name the file system accepts fail.
  for (const std::size_t length : {250, 251, 253, 255}) {
    const std::string name = std::string(length - 4, 'n') + ".pdf";
    auto written = create(name);
    ASSERT_TRUE(written) << length << ": " << written.error();
    ASSERT_TRUE(write(*written, "written"));
    const auto path = written->publish();
    ASSERT_TRUE(path) << length;
    EXPECT_EQ(path.value(), dir / name);
    EXPECT_EQ(content(dir / name), "written");
    fs::remove(dir / name);

    auto handed = create_for_writer(name);
    ASSERT_TRUE(handed) << length << ": " << handed.error();
    // The writer's '.wkdownload' sibling sits inside the private folder next to 'file', so its
    // length does not depend on the download name.
    write_as_the_web_view(handed->writer_path(), "handed over");
    ASSERT_TRUE(handed->publish()) << length;
    EXPECT_EQ(content(dir / name), "handed over");
    fs::remove(dir / name);
    EXPECT_TRUE(listing(dir.path()).empty()) << length;
  }
}

// Two 250-byte names that share their first 240 bytes must each keep their own final name.
TEST_F(Target, LongNamesThatBeginAlikeKeepTheirOwnNames) {
  const std::string common(240, 'c');
  auto first = create(common + "-first.bin");
  auto second = create(common + "-other.bin");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->publish() && second->publish());
  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{common + "-first.bin", common + "-other.bin"}));
}

// 247 'x' bytes, two two-byte characters and '.pdf' make 255 bytes, so '.part' cannot simply be
// added. The cut must not split a character, and because the differing extensions are cut away,
// the hash is what keeps the two part names apart.
TEST(PartName, ShortNamesGetASuffixAndLongOnesAreCutAtACharacterWithAHash) {
  EXPECT_EQ(app::part_name("report.pdf", 255), "report.pdf.part");
  const std::string long_name = std::string(247, 'x') + "\xC3\xA9\xC3\xA9.pdf";  // "éé.pdf"
  const std::string part = app::part_name(long_name, 255);
  EXPECT_LE(part.size(), 255u);
  EXPECT_TRUE(part.ends_with(".part"));
  EXPECT_TRUE(util::is_valid_utf8(part)) << part;
  EXPECT_NE(part, app::part_name(std::string(247, 'x') + "\xC3\xA9\xC3\xA9.png", 255));
}

// report.pdf already exists, so the writer target takes number 1. It reserves a folder named like
// a part file, readable only by its owner, and hands out that folder's 'file' path without
// creating it.
TEST_F(Target, AnotherWriterWorksInAPrivateFolderAndOnlyTheFinishedFileAppears) {
  std::ofstream(dir / "report.pdf") << "kept";
  auto target = create_for_writer("report.pdf");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->writer_path(), dir / "report-1.pdf.part" / "file");
  EXPECT_FALSE(fs::exists(target->writer_path()));
  EXPECT_EQ(fs::status(dir / "report-1.pdf.part").permissions() & fs::perms::all,
            fs::perms::owner_all);
  write_as_the_web_view(target->writer_path(), "new");
  const auto path = target->publish();
  ASSERT_TRUE(path);
  EXPECT_EQ(path.value(), dir / "report-1.pdf");
  EXPECT_EQ(content(dir / "report.pdf"), "kept");
  EXPECT_EQ(content(dir / "report-1.pdf"), "new");
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"report.pdf", "report-1.pdf"}));
}

// report.pdf is taken after the reservation; publish moves on to report-1 and removes the private
// folder.
TEST_F(Target, AWriterWhoseNameIsTakenMeanwhileMovesOnAndLeavesNoFolder) {
  auto target = create_for_writer("report.pdf");
  ASSERT_TRUE(target);
  write_as_the_web_view(target->writer_path(), "new");
  std::ofstream(dir / "report.pdf") << "saved by someone else";
  const auto path = target->publish();
  ASSERT_TRUE(path);
  EXPECT_EQ(path.value(), dir / "report-1.pdf");
  EXPECT_EQ(content(dir / "report.pdf"), "saved by someone else");
  EXPECT_EQ(content(dir / "report-1.pdf"), "new");
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"report.pdf", "report-1.pdf"}));
}

// Both the handed file and the writer's temporary sibling must go when the target is dropped, so
// the destructor clears the private folder's contents too.
TEST_F(Target, AWriterTargetDroppedBeforePublishingLeavesNothing) {
  {
    auto target = create_for_writer("report.pdf");
    ASSERT_TRUE(target);
    std::ofstream(target->writer_path()) << "half";
    std::ofstream(target->writer_path().string() + ".wkdownload") << "half";
  }
  EXPECT_TRUE(listing(dir.path()).empty());
}

}  // namespace
