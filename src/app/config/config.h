#pragma once
// The program's configuration: both compiled documents, checked once at start-up and then shared
// by everyone who reads them, so that no part keeps a copy or repeats a check of its own.
#include <memory>

#include "app/config/selo_config.h"

namespace app {

class Config {
 public:
  // Ends the process when the documents ask for what the program cannot do: no window, or an
  // address type other than "web" and "local".
  static std::shared_ptr<const Config> checked(SeloConfig selo, ShellConfig shell);

  const SeloConfig& selo() const { return selo_; }
  const ShellConfig& shell() const { return shell_; }
  // The first window configuration, which every window of the program is built from.
  const WindowConfig& main_window() const { return selo_.windows.front(); }

 private:
  Config(SeloConfig selo, ShellConfig shell) : selo_(std::move(selo)), shell_(std::move(shell)) {}

  SeloConfig selo_;
  ShellConfig shell_;
};

// Both compiled documents, checked; a document that does not parse ends the process.
std::shared_ptr<const Config> load_embedded_config();

}  // namespace app
