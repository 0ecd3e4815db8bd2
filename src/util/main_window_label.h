#pragma once
#include <string>

namespace util {

// The label of the main window, by which every action on it finds it afresh.
inline const std::string main_window_label = "selo";

}  // namespace util
