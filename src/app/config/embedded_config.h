#pragma once
// The data of one configuration folder, compiled into its own translation unit at build time, and
// the program's own page scripts (the shell's are in shell/shell_scripts.h).
#include <span>

#include "shell/embedded_data.h"

namespace embedded {

extern const shell::EmbeddedBytes selo_config_json;
extern const shell::EmbeddedBytes shell_config_json;
// The window icon at a few sizes, smallest first.
extern const std::span<const shell::EmbeddedImage> window_icons;
extern const std::span<const shell::EmbeddedFile> embedded_files;

// Page-side scripts, the same for every configuration, compressed.
extern const shell::EmbeddedText toast_fullscreen_js;
extern const shell::EmbeddedText page_events_js;
extern const shell::EmbeddedText site_style_js;
extern const shell::EmbeddedText theme_sync_js;
extern const shell::EmbeddedText sign_in_js;
extern const shell::EmbeddedText custom_js;
extern const shell::EmbeddedText app_badge_js;
// The program's page for a page that failed to load, and its script.
extern const shell::EmbeddedText load_error_html;
extern const shell::EmbeddedText load_error_js;
// The public suffix list as "TLD:RULE,RULE,..." lines (tools/suffix_table.cpp).
extern const shell::EmbeddedText public_suffixes;

}  // namespace embedded
