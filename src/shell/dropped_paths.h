#pragma once
// Which paths of a drop from another program the page is given as files.
#include <string>
#include <vector>

namespace shell {

// The paths among `paths` that name regular files this process may open for reading, in their
// order. Folders, devices and pipes are left out (reading a pipe could wait for ever), and so is
// what is gone or may not be read. It looks at each file and opens it, reading nothing: call it on
// a worker, since a slow or hung file system makes it wait as long as it does.
std::vector<std::string> readable_files(const std::vector<std::string>& paths);

}  // namespace shell
