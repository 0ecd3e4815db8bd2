#include "app/config/config.h"

#include "app/config/embedded_config.h"
#include "util/fatal.h"

namespace app {

std::shared_ptr<const Config> Config::checked(SeloConfig selo, ShellConfig shell) {
  if (selo.windows.empty()) util::fatal("At least one window configuration is required");
  const std::string& url_type = selo.windows.front().url_type;
  if (url_type != "web" && url_type != "local") util::fatal("url type can only be web or local");
  return std::shared_ptr<const Config>(new Config(std::move(selo), std::move(shell)));
}

std::shared_ptr<const Config> load_embedded_config() {
  auto selo = parse_selo_config(embedded::selo_config_json.view());
  if (!selo) util::fatal("Failed to parse selo config", selo.error());
  auto shell = parse_shell_config(embedded::shell_config_json.view());
  if (!shell) util::fatal("Failed to parse shell config", shell.error());
  return Config::checked(std::move(selo).value(), std::move(shell).value());
}

}  // namespace app
