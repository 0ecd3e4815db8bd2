#include "app/autostart/autostart_entry.h"

#include <algorithm>

namespace app {

bool is_autostart_launch(const std::vector<std::string>& args) {
  return args.size() > 1 &&
         std::find(args.begin() + 1, args.end(), autostart_argument) != args.end();
}

std::string exec_argument(std::string_view argument) {
  // The Exec key quotes an argument with reserved characters in double quotes, a backslash before
  // each of `"`, `` ` ``, `$` and `\` inside; "%" is a field code unless doubled. The key's value
  // is a string, in which every backslash is written twice again.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  for (const char c : argument) {
    if (c == '%') {
      quoted += "%%";
    } else if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += c == '\\' ? "\\\\\\\\" : "\\\\";
      if (c != '\\') quoted += c;
    } else {
      quoted += c;
    }
  }
  const bool needs_quotes =
      argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
  return needs_quotes ? "\"" + quoted + "\"" : quoted;
}

std::string autostart_entry_text(std::string_view name, const std::filesystem::path& executable,
                                 std::string_view icon) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + std::string(name) + "\n";
  text +=
      "Exec=" + exec_argument(executable.string()) + " " + std::string(autostart_argument) + "\n";
  text += "Icon=" + std::string(icon) + "\n";
  text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

std::filesystem::path autostart_entry_path(const std::filesystem::path& config_dir,
                                           std::string_view identifier) {
  return config_dir / "autostart" / (std::string(identifier) + ".desktop");
}

}  // namespace app
