#pragma once
// The process's limit of open files.

namespace util {

// Raises the soft limit to the hard one. Desktops start programs with a soft limit of 1024, which
// many parallel downloads (a connection and a file each) and the web view's own files can reach;
// the hard limit is what the system grants without privileges. Best effort: a refusal leaves the
// limit as it was.
void raise_open_file_limit();

}  // namespace util
