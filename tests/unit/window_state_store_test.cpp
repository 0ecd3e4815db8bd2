/*
 * Exercises the window state file and WindowStateStore through fake windows in scratch folders.
 * Tests write, corrupt or replace .window-state.json, then build a store over the folder with a
 * mask of kinds to keep. They call restore() on a FakeWindow with a monitor list, feed moves and
 * resizes through on_moved, on_resized or follow(), and check entry(), refresh(), save() and what
 * ends up on disk. Each test prepares the file before building its store, because the store's
 * entries come from what is in the folder when it is built.
 */
#include "shell/window_state_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "scratch_dir.h"
#include "shell/window_state_file.h"

namespace {

using shell::PhysicalPosition;
using shell::PhysicalRect;
using shell::PhysicalSize;
using shell::StateKinds;
using shell::WindowState;
using shell::WindowStates;
using shell::WindowStateStore;

// Masks of kinds handed to stores. The restore table below expects kKeptByDefault to apply place,
// size, maximized, decorated and fullscreen but not visibility or focus, and kFullscreenOnly to
// apply fullscreen alone.
constexpr StateKinds kKeptByDefault = 55;
constexpr StateKinds kFullscreenOnly = 32;

// Rectangles are x, y, width, height. The second monitor sits right of the first and is taller,
// which the place and size cases rely on.
const std::vector<PhysicalRect> kOneMonitor{{0, 0, 1920, 1080}};
const std::vector<PhysicalRect> kTwoMonitors{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};

// Binary mode writes the text byte for byte, so tests can plant exact, truncated or invalid
// contents.
void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, not an error.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Used to prove that no temporary or leftover file remains beside the state file after a write.
std::vector<std::string> file_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Its prev_x and prev_y differ from x and y, so tests can tell the current place from the place to
// go back to.
WindowState moved_state() {
  return {.width = 800,
          .height = 600,
          .x = 100,
          .y = 120,
          .prev_x = 40,
          .prev_y = 60,
          .maximized = false,
          .visible = true,
          .decorated = true,
          .fullscreen = false};
}

// ---------------------------------------------------------------------------------------------
// The file.

TEST(WindowStateFile, is_written_pretty_with_the_ten_keys_in_order_and_reads_back_the_same) {
  testsupport::ScratchDir dir;
  // The second state holds the extremes of each field's type, to show they survive the trip
  // through JSON unchanged.
  const WindowStates states{
      {"selo", moved_state()},
      {"selo-2",
       {.width = std::numeric_limits<std::uint32_t>::max(),
        .height = 1,
        .x = std::numeric_limits<std::int32_t>::min(),
        .y = std::numeric_limits<std::int32_t>::max(),
        .prev_x = -7,
        .prev_y = 0,
        .maximized = true,
        .visible = false,
        .decorated = false,
        .fullscreen = true}},
  };

  ASSERT_TRUE(shell::write_window_state_file(dir.path(), states).ok());

  const std::string text = read_text(dir / ".window-state.json");
  // Only the text before the second key is compared: the first state in two-space pretty form,
  // with the ten keys in exactly this order.
  EXPECT_EQ(text.substr(0, text.find("\"selo-2\"")),
            R"({
  "selo": {
    "width": 800,
    "height": 600,
    "x": 100,
    "y": 120,
    "prev_x": 40,
    "prev_y": 60,
    "maximized": false,
    "visible": true,
    "decorated": true,
    "fullscreen": false
  },
  )");
  EXPECT_EQ(shell::read_window_state_file(dir.path()).value(), states);
  // Exactly one file is left, so writing leaves no temporary file behind.
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{".window-state.json"});
}

TEST(WindowStateFile, unknown_keys_are_skipped) {
  testsupport::ScratchDir dir;
  write_text(dir / ".window-state.json", R"({"selo": {"width": 800, "height": 600, "x": 100,
      "y": 120, "prev_x": 40, "prev_y": 60, "maximized": false, "visible": true,
      "decorated": true, "fullscreen": false, "monitor": "HDMI-1"}})");

  EXPECT_EQ(shell::read_window_state_file(dir.path()).value(),
            (WindowStates{{"selo", moved_state()}}));
}

TEST(WindowStateFile, a_file_that_is_not_a_complete_map_of_states_gives_no_states) {
  // A valid state produced by the formatter itself, so each bad case differs from a good file in a
  // single key.
  const nlohmann::json good =
      nlohmann::json::parse(shell::format_window_states({{"s", moved_state()}}))["s"];
  const auto file_of = [](const nlohmann::json& state) {
    return nlohmann::json{{"selo", state}}.dump();
  };
  const auto with = [&](const std::string& key, const std::string& value) {
    nlohmann::json state = good;
    state[key] = nlohmann::json::parse(value);
    return file_of(state);
  };
  const auto without = [&](const std::string& key) {
    nlohmann::json state = good;
    state.erase(key);
    return file_of(state);
  };
  // Any one of these makes the whole file count as empty. The last case shows that one bad state
  // also drops the good "selo" beside it.
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "window state"},
      {"cut off in the middle", with("x", "1").substr(0, 60)},
      {"a list", "[]"},
      {"a state that is no object", R"({"selo": 5})"},
      {"a state of null", R"({"selo": null})"},
      {"without prev_y", without("prev_y")},
      {"without width", without("width")},
      {"without fullscreen", without("fullscreen")},
      {"a width in a string", with("width", "\"800\"")},
      {"a fractional x", with("x", "1.5")},
      {"a negative width", with("height", "-1")},
      {"a width beyond 32 bits", with("width", "4294967296")},
      {"an x beyond 31 bits", with("x", "2147483648")},
      {"a y below -2^31", with("y", "-2147483649")},
      {"a number for a flag", with("maximized", "1")},
      {"null for a flag", with("visible", "null")},
      {"a good state beside a bad one",
       nlohmann::json{{"selo", good}, {"selo-1", nlohmann::json::parse(without("prev_x"))["selo"]}}
           .dump()},
  };
  // Each case gets its own folder, and it is the store that is checked, because a bad file must
  // leave it with no entry at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    write_text(dir / ".window-state.json", c.text);

    const WindowStateStore store(dir.path(), kKeptByDefault);

    EXPECT_FALSE(store.entry("selo").has_value());
  }
}

TEST(WindowStateFile, a_missing_file_gives_no_states) {
  testsupport::ScratchDir dir;
  // A missing file, even in a missing folder, reads as an empty map rather than as an error.
  EXPECT_TRUE(shell::read_window_state_file(dir.path()).value().empty());
  EXPECT_TRUE(shell::read_window_state_file("/nonexistent/dir").value().empty());
}

TEST(WindowStateFile, something_unreadable_at_its_place_is_reported_and_left_as_it_is) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> put;
    const char* reason;
  } cases[] = {
      {"a directory", [](const auto& path) { std::filesystem::create_directory(path); },
       "not a regular file"},
      // Opening a pipe for reading would wait for a writer.
      {"a pipe", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "not a regular file"},
      // Reading it would never end.
      {"a link to /dev/zero",
       [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "not a regular file"},
      {"a file of 2 MiB", [](const auto& path) { write_text(path, std::string(2 << 20, ' ')); },
       "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const auto path = dir / ".window-state.json";
    c.put(path);
    // symlink_status does not follow links, so for the /dev/zero case the link itself is what is
    // compared before and after.
    const auto type_before = std::filesystem::symlink_status(path).type();

    const auto read = shell::read_window_state_file(dir.path());
    ASSERT_FALSE(read.ok());
    // The error names the full path followed by the reason.
    EXPECT_EQ(read.error(), path.string() + ": " + c.reason);

    // A store over such a path still restores and saves without an error, yet must leave what is
    // there untouched: the same type and, for the large file, the same size.
    WindowStateStore store(dir.path(), kKeptByDefault);
    auto window = std::make_shared<fakes::FakeWindow>("selo");
    store.restore(*window, {});
    EXPECT_TRUE(store.save({window}, kKeptByDefault).ok());
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type_before);
    if (type_before == std::filesystem::file_type::regular) {
      // 2u << 20 is the 2 MiB the large-file case wrote.
      EXPECT_EQ(std::filesystem::file_size(path), 2u << 20);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Restoring a window.

class WindowStateRestore : public ::testing::Test {
 protected:
  // A store whose file holds one state for "selo".
  WindowStateStore store_with(const WindowState& saved, StateKinds kinds = kKeptByDefault) {
    // EXPECT rather than ASSERT, because ASSERT_* returns from the function and cannot be used in
    // one that returns a value.
    EXPECT_TRUE(shell::write_window_state_file(dir_.path(), {{"selo", saved}}).ok());
    return WindowStateStore(dir_.path(), kinds);
  }

  testsupport::ScratchDir dir_;
  // Judging by the first restore case, a fresh FakeWindow is at 0,0 and 1200x780, decorated, and
  // neither visible, focused, maximized nor fullscreen.
  fakes::FakeWindow window_{"selo"};
};

TEST_F(WindowStateRestore, applies_only_the_kinds_kept) {
  const WindowState saved{.width = 800,
                          .height = 600,
                          .x = 300,
                          .y = 200,
                          .prev_x = 50,
                          .prev_y = 70,
                          .maximized = true,
                          .visible = true,
                          .decorated = false,
                          .fullscreen = true};
  const struct Expected {
    StateKinds kinds;
    PhysicalPosition position;
    PhysicalSize size;
    bool maximized, visible, focused, decorated, fullscreen;
  } cases[] = {
      // Nothing kept: the window stays as built.
      {0, {0, 0}, {1200, 780}, false, false, false, true, false},
      {kFullscreenOnly, {0, 0}, {1200, 780}, false, false, false, true, true},
      // A maximized window is first put where it was before it was maximized.
      {kKeptByDefault, {50, 70}, {800, 600}, true, false, false, false, true},
      {shell::kAllStateKinds, {50, 70}, {800, 600}, true, true, true, false, true},
  };
  // One file, rebuilt stores with each mask and a fresh window each time. Only with every kind
  // kept is the window also shown and focused.
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.kinds);
    auto store = store_with(saved, c.kinds);
    fakes::FakeWindow window("selo");

    store.restore(window, kOneMonitor);

    EXPECT_EQ(window.position.x, c.position.x);
    EXPECT_EQ(window.position.y, c.position.y);
    EXPECT_EQ(window.size.width, c.size.width);
    EXPECT_EQ(window.size.height, c.size.height);
    EXPECT_EQ(window.maximized, c.maximized);
    EXPECT_EQ(window.visible, c.visible);
    EXPECT_EQ(window.focused, c.focused);
    EXPECT_EQ(window.decorated, c.decorated);
    EXPECT_EQ(window.fullscreen, c.fullscreen);
  }
}

TEST_F(WindowStateRestore, leaves_a_window_built_in_fullscreen_when_the_saved_one_was_not) {
  // The window starts fullscreen, so a kept fullscreen kind must also switch it off when the saved
  // value is false, not only switch it on.
  window_.fullscreen = true;
  auto store = store_with(moved_state(), kFullscreenOnly);

  store.restore(window_, kOneMonitor);

  EXPECT_FALSE(window_.fullscreen);
}

TEST_F(WindowStateRestore, moves_the_window_only_when_a_corner_of_its_saved_place_is_on_a_monitor) {
  constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
  // With moved_state's 800x600, x = -790 leaves the window's right ten columns on the monitor and
  // counts, while x = -800 ends it exactly at the monitor's left edge and does not. Likewise, y =
  // 1079 keeps the top row on the last monitor row, while y = 1080 is off. For kFar and -kFar, x
  // plus the width lies beyond the int32 range, and these windows must stay where they are.
  const struct {
    const char* name;
    std::int32_t x, y;
    std::vector<PhysicalRect> monitors;
    bool moved;
  } cases[] = {
      {"inside the monitor", 100, 120, kOneMonitor, true},
      {"only the bottom right corner on the monitor", -790, -590, kOneMonitor, true},
      {"only the top right corner on the monitor", -790, 1079, kOneMonitor, true},
      {"on the second monitor", 3000, 1000, kTwoMonitors, true},
      {"just left of the monitor", -800, 0, kOneMonitor, false},
      {"just below the monitor", 0, 1080, kOneMonitor, false},
      {"below the smaller monitor", 100, 1200, kTwoMonitors, false},
      {"far away", kFar, kFar, kTwoMonitors, false},
      {"far away the other way", -kFar, -kFar, kTwoMonitors, false},
      {"no monitor at all", 100, 120, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowState saved = moved_state();
    saved.x = c.x;
    saved.y = c.y;
    auto store = store_with(saved);
    fakes::FakeWindow window("selo");
    // A place no case saves, so a window left where it was built is easy to recognise.
    window.position = {7, 7};

    store.restore(window, c.monitors);

    EXPECT_EQ(window.position.x, c.moved ? c.x : 7);
    EXPECT_EQ(window.position.y, c.moved ? c.y : 7);
    // The size is applied wherever the window was.
    EXPECT_EQ(window.size.width, 800u);
    EXPECT_EQ(window.size.height, 600u);
  }
}

TEST_F(WindowStateRestore, leaves_out_a_zero_size_and_cuts_a_huge_one_to_the_largest_monitor) {
  // Each dimension is capped on its own to the largest monitor. For example, 3000x500 on one
  // monitor becomes 1920x500, and a billion square on two monitors becomes 2560x1440. With no
  // monitor the cap is 32767. A zero in either dimension keeps the whole built size of 1200x780.
  const struct {
    const char* name;
    std::uint32_t width, height;
    std::vector<PhysicalRect> monitors;
    PhysicalSize applied;
  } cases[] = {
      {"zero width", 0, 600, kOneMonitor, {1200, 780}},
      {"zero height", 800, 0, kOneMonitor, {1200, 780}},
      {"a billion by a billion", 1'000'000'000, 1'000'000'000, kTwoMonitors, {2560, 1440}},
      {"too wide only", 3000, 500, kOneMonitor, {1920, 500}},
      {"largest 32-bit size", 4294967295u, 4294967295u, kOneMonitor, {1920, 1080}},
      {"huge without monitors", 100'000, 100'000, {}, {32767, 32767}},
      {"fits", 640, 480, kOneMonitor, {640, 480}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowState saved = moved_state();
    saved.width = c.width;
    saved.height = c.height;
    auto store = store_with(saved);
    fakes::FakeWindow window("selo");

    store.restore(window, c.monitors);

    EXPECT_EQ(window.size.width, c.applied.width);
    EXPECT_EQ(window.size.height, c.applied.height);
  }
}

TEST_F(WindowStateRestore, a_window_without_a_saved_state_starts_an_entry_from_how_it_is) {
  auto store = WindowStateStore(dir_.path(), kKeptByDefault);
  window_.size = {1000, 700};
  window_.position = {30, -40};
  window_.decorated = false;

  // With nothing saved, the entry is taken from the window: its size, place and frame, prev at
  // zero, and visible recorded as true even though the fake starts hidden.
  store.restore(window_, kOneMonitor);

  EXPECT_EQ(store.entry("selo"), (WindowState{.width = 1000,
                                              .height = 700,
                                              .x = 30,
                                              .y = -40,
                                              .prev_x = 0,
                                              .prev_y = 0,
                                              .maximized = false,
                                              .visible = true,
                                              .decorated = false,
                                              .fullscreen = false}));
}

TEST_F(WindowStateRestore, a_saved_default_state_counts_as_none) {
  auto store = store_with(WindowState{});
  window_.size = {1000, 700};

  // An all-default saved state is treated as missing, so the window keeps its size and the entry
  // is built from it.
  store.restore(window_, kOneMonitor);

  EXPECT_EQ(window_.size.width, 1000u);
  EXPECT_EQ(store.entry("selo")->width, 1000u);
}

TEST_F(WindowStateRestore, a_window_that_fails_keeps_how_it_was_built) {
  auto store = store_with(moved_state());
  window_.failing = true;

  // A failing window is left as built, and its entry stays the saved one rather than being rebuilt
  // from the window.
  store.restore(window_, kOneMonitor);

  EXPECT_EQ(window_.size.width, 1200u);
  EXPECT_EQ(store.entry("selo"), moved_state());
}

// The window system tells a window where it was put and how large it became only after restore()
// returned, from the main loop: the store sees those reports as it sees any move or resize.
TEST_F(WindowStateRestore, the_reports_of_what_restoring_did_leave_the_entry_as_saved) {
  const WindowState saved = moved_state();
  auto store = store_with(saved);
  fakes::FakeWindow window("selo");

  store.restore(window, kOneMonitor);
  // These feed back the window's own reports of the restore, as the main loop would deliver them.
  store.on_moved(window, window.position);
  store.on_resized(window, window.size);

  EXPECT_EQ((std::pair{window.position.x, window.position.y}), (std::pair{100, 120}));
  EXPECT_EQ(store.entry("selo"), saved) << "the place to go back to must survive restoring";
  store.on_moved(window, {5, 6});
  EXPECT_EQ(store.entry("selo")->x, 5) << "moves are followed after restoring";
  // prev_x now holds the restored x, because a real move pushes the old place into prev.
  EXPECT_EQ(store.entry("selo")->prev_x, 100);
}

// Under Wayland the program cannot learn or set where its windows are: the file's positions,
// written under X11 (or far outside every monitor), are neither applied nor replaced by what such a
// window reports, and stay for the next run under X11.
TEST_F(WindowStateRestore, a_window_system_without_positions_restores_the_rest_and_keeps_them) {
  // The third argument excludes positions from what the window system supports, while the kept
  // mask still keeps them.
  const StateKinds without_positions = shell::kAllStateKinds & ~shell::kStatePosition;
  // An ordinary x and one far off every monitor must both be left unapplied and written back
  // unchanged.
  for (const std::int32_t x : {300, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(x);
    WindowState saved = moved_state();
    saved.x = x;
    saved.fullscreen = true;
    EXPECT_TRUE(shell::write_window_state_file(dir_.path(), {{"selo", saved}}).ok());
    WindowStateStore store(dir_.path(), kKeptByDefault, without_positions);
    auto window = std::make_shared<fakes::FakeWindow>("selo");
    window->position = {0, 0};

    store.restore(*window, kOneMonitor);
    EXPECT_EQ((std::pair{window->position.x, window->position.y}), (std::pair{0, 0}));
    EXPECT_EQ(window->size.width, saved.width);
    EXPECT_TRUE(window->fullscreen);

    window->fullscreen = false;
    window->size = {900, 700};
    // A Moved event from such a window must not replace the file's place with the 0,0 it reports.
    store.follow({shell::WindowEventKind::Moved, window});
    ASSERT_TRUE(store.save({window}, shell::kAllStateKinds).ok());
    const WindowState written = shell::read_window_state_file(dir_.path()).value().at("selo");
    // The size written at save time comes from the live window, but the place and the place to go
    // back to come from the file.
    EXPECT_EQ((std::pair{written.width, written.height}), (std::pair{900u, 700u}));
    EXPECT_EQ((std::pair{written.x, written.y}), (std::pair{saved.x, saved.y}));
    EXPECT_EQ((std::pair{written.prev_x, written.prev_y}), (std::pair{saved.prev_x, saved.prev_y}));
  }
}

// ---------------------------------------------------------------------------------------------
// Following a window.

class WindowStateFollow : public ::testing::Test {
 protected:
  // Restoring at 10,20 gives every test an entry that starts at that place, with prev at zero.
  void SetUp() override {
    window_.position = {10, 20};
    store_.restore(window_, kOneMonitor);
  }

  testsupport::ScratchDir dir_;
  // Members are built in declaration order, so dir_ exists before the store over its path is made.
  WindowStateStore store_{dir_.path(), kKeptByDefault};
  fakes::FakeWindow window_{"selo"};
};

TEST_F(WindowStateFollow, after_two_moves_prev_holds_the_first_place_reached_and_xy_the_second) {
  store_.on_moved(window_, {100, 200});
  store_.on_moved(window_, {-300, 400});
  // The place reported again with a resize is no move.
  store_.on_moved(window_, {-300, 400});

  const auto entry = store_.entry("selo");
  // prev holds the place before the latest real move. The repeated report did not count as a move,
  // otherwise prev would equal x.
  EXPECT_EQ(entry->prev_x, 100);
  EXPECT_EQ(entry->prev_y, 200);
  EXPECT_EQ(entry->x, -300);
  EXPECT_EQ(entry->y, 400);
}

TEST_F(WindowStateFollow, moves_and_resizes_are_kept_or_dropped_by_the_window_state) {
  const struct {
    const char* name;
    std::function<void(fakes::FakeWindow&)> prepare;
    bool move_kept, resize_kept;
  } cases[] = {
      {"normal", [](fakes::FakeWindow&) {}, true, true},
      {"minimized", [](fakes::FakeWindow& w) { w.minimized = true; }, false, false},
      {"maximized", [](fakes::FakeWindow& w) { w.maximized = true; }, true, false},
      {"maximized without frame",
       [](fakes::FakeWindow& w) {
         w.maximized = true;
         w.decorated = false;
       },
       true, true},
      {"maximized and not resizable",
       [](fakes::FakeWindow& w) {
         w.maximized = true;
         w.resizable = false;
       },
       true, true},
      {"failing", [](fakes::FakeWindow& w) { w.failing = true; }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder, store and window for each case, so one case's moves cannot show in another's
    // entry.
    testsupport::ScratchDir dir;
    WindowStateStore store(dir.path(), kKeptByDefault);
    fakes::FakeWindow window("selo");
    store.restore(window, kOneMonitor);
    c.prepare(window);

    store.on_moved(window, {111, 222});
    store.on_resized(window, {333, 444});

    const auto entry = store.entry("selo");
    // 0 and 1200 are the x and width of the entry that restore built from the fresh fake, seen
    // when the report was dropped.
    EXPECT_EQ(entry->x, c.move_kept ? 111 : 0);
    EXPECT_EQ(entry->width, c.resize_kept ? 333u : 1200u);
  }
}

TEST_F(WindowStateFollow, moves_and_resizes_of_kinds_not_kept_are_dropped) {
  testsupport::ScratchDir dir;
  WindowStateStore store(dir.path(), kFullscreenOnly);
  // window_ was already restored on store_ in SetUp; this second store keeps only fullscreen.
  store.restore(window_, kOneMonitor);

  store.on_moved(window_, {111, 222});
  store.on_resized(window_, {333, 444});

  // Neither the place nor the size is kept, so the entry stays the all-default WindowState.
  EXPECT_EQ(store.entry("selo"), WindowState{});
}

TEST_F(WindowStateFollow, a_refresh_keeps_the_size_and_place_to_come_back_to) {
  window_.maximized = true;
  window_.fullscreen = true;
  window_.size = {1920, 1080};
  window_.position = {0, 0};

  // The window now reports a maximized, fullscreen place and size.
  ASSERT_TRUE(store_.refresh(window_).ok());

  const auto entry = store_.entry("selo");
  EXPECT_TRUE(entry->maximized);
  EXPECT_TRUE(entry->fullscreen);
  // The flags are taken, but the width and x stay at the values from before, so the window can
  // come back to them.
  EXPECT_EQ(entry->width, 1200u);
  EXPECT_EQ(entry->x, 10);
}

TEST_F(WindowStateFollow, a_refresh_takes_no_zero_size_and_never_touches_prev) {
  store_.on_moved(window_, {100, 200});
  window_.size = {0, 500};
  window_.position = {-5, -6};

  ASSERT_TRUE(store_.refresh(window_).ok());

  const auto entry = store_.entry("selo");
  // A zero width is not taken, while the new x is. prev_x keeps the 10 that the earlier move
  // pushed there, because a refresh is not a move.
  EXPECT_EQ(entry->width, 1200u);
  EXPECT_EQ(entry->x, -5);
  EXPECT_EQ(entry->prev_x, 10);
}

TEST_F(WindowStateFollow, a_failing_refresh_reports_and_changes_nothing) {
  const auto before = store_.entry("selo");
  window_.failing = true;

  EXPECT_FALSE(store_.refresh(window_).ok());
  // A failing window leaves the entry exactly as it was before the refresh.
  EXPECT_EQ(store_.entry("selo"), before);
}

// ---------------------------------------------------------------------------------------------
// Saving.

TEST(WindowStateSave, refreshes_live_windows_with_an_entry_and_keeps_those_of_closed_ones) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(shell::write_window_state_file(dir.path(), {{"selo-3", moved_state()}}).ok());
  WindowStateStore store(dir.path(), kKeptByDefault);
  auto main_window = std::make_shared<fakes::FakeWindow>("selo");
  auto unrestored = std::make_shared<fakes::FakeWindow>("selo-9");
  store.restore(*main_window, kOneMonitor);
  main_window->size = {640, 480};
  main_window->visible = true;

  // The list mixes a restored window, one never restored and a null pointer. Only the restored one
  // is written, refreshed at save time, beside the entry of a window from an earlier run that is
  // not open now.
  ASSERT_TRUE(store.save({main_window, unrestored, nullptr}, shell::kAllStateKinds).ok());

  const WindowStates saved = shell::read_window_state_file(dir.path()).value();
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.at("selo-3"), moved_state());
  EXPECT_EQ(saved.at("selo").width, 640u);
  EXPECT_TRUE(saved.at("selo").visible);
}

TEST(WindowStateSave, creates_the_data_directory_with_its_parents) {
  testsupport::ScratchDir scratch;
  // Two levels below the scratch folder, and neither level exists yet.
  const auto dir = scratch / "share/com.selo.qv58013";
  WindowStateStore store(dir, kKeptByDefault);
  auto window = std::make_shared<fakes::FakeWindow>("selo");
  store.restore(*window, kOneMonitor);

  ASSERT_TRUE(store.save({window}, kKeptByDefault).ok());

  // 1200 is the fresh fake's width, recorded by restore since nothing was saved.
  EXPECT_EQ(shell::read_window_state_file(dir).value().at("selo").width, 1200u);
}

TEST(WindowStateSave, a_failing_window_stops_the_save_before_anything_is_written) {
  testsupport::ScratchDir dir;
  // Not a valid state map: a failed save must leave even such a file byte for byte as it was.
  const std::string before = R"({"earlier": "run"})";
  write_text(dir / ".window-state.json", before);
  WindowStateStore store(dir.path(), kKeptByDefault);
  auto window = std::make_shared<fakes::FakeWindow>("selo");
  store.restore(*window, kOneMonitor);
  window->failing = true;

  EXPECT_FALSE(store.save({window}, kKeptByDefault).ok());
  EXPECT_EQ(read_text(dir / ".window-state.json"), before);
}

// The new text is far longer than the file size limit set in the child, so the write fails part
// way: with the signal ignored as an error, otherwise by the kernel killing the process.
TEST(WindowStateSave, a_write_cut_off_part_way_leaves_the_earlier_file_whole) {
  const struct {
    const char* name;
    bool ignore_signal;
    std::function<bool(int)> ended;
    const char* message;
  } cases[] = {
      {"write error", true, ::testing::ExitedWithCode(0), "Failed to write"},
      {"killed", false, ::testing::KilledBySignal(SIGXFSZ), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir dir;
    const std::string before = shell::format_window_states({{"selo", moved_state()}});
    write_text(dir / ".window-state.json", before);
    WindowStateStore store(dir.path(), kKeptByDefault);
    std::vector<std::shared_ptr<shell::Window>> windows;
    // A hundred entries make the new text far longer than the old file, whose size becomes the
    // limit.
    for (int i = 0; i < 100; ++i) {
      windows.push_back(std::make_shared<fakes::FakeWindow>("selo-" + std::to_string(i)));
      store.restore(*windows.back(), kOneMonitor);
    }

    // Runs in the child process of EXPECT_EXIT, so the signal setting and the file size limit do
    // not reach the rest of the tests.
    const auto save_with_small_file_limit = [&] {
      if (c.ignore_signal) std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{.rlim_cur = before.size(), .rlim_max = before.size()};
      setrlimit(RLIMIT_FSIZE, &limit);
      const auto saved = store.save(windows, kKeptByDefault);
      // The error goes to stderr so that EXPECT_EXIT can match it against the case's message; the
      // empty message of the killed case matches anything.
      std::cerr << saved.error();
      // Exit code 0 only when save reported the failure, and 1 if it claimed success. _Exit skips
      // any cleanup that could touch the file.
      std::_Exit(saved.ok() ? 1 : 0);
    };

    EXPECT_EXIT(save_with_small_file_limit(), c.ended, c.message);

    EXPECT_EQ(read_text(dir / ".window-state.json"), before);
    // Only a child that returned from save could have removed its own temporary file; a killed one
    // had no chance to.
    if (c.ignore_signal) {
      EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{".window-state.json"});
    }
  }
}

}  // namespace
