#pragma once
// Which pages may use the camera, the microphone, the screen, the location and desktop
// notifications: the wrapped site's own pages, once the person has allowed it, asked once per
// origin and kind and remembered in a file of the application's data directory.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/permission_answers.h"
#include "shell/app.h"
#include "shell/runtime.h"
#include "shell/site_permission.h"
#include "util/guarded.h"
#include "util/result.h"

namespace app {

// Block for a request of no kind and for an origin that is not the site's: another registrable
// domain than the start address's, or neither https nor the start address's scheme. For the
// site's origins: Block when any kind asked for was blocked, Allow when every one was allowed,
// else Ask.
shell::PermissionVerdict decide_permission(const shell::PermissionRequest& request,
                                           std::string_view start_url,
                                           const PermissionAnswers& answers);

// The answers of one data directory, read from the file by load() and written to it as one step
// after every change. A file that cannot be read (a folder, a pipe, a device, too large, refused)
// counts as no answers: that is said once on the standard error stream, and the thing at the path
// is left as it is, the answers of this run kept in memory only. Any thread.
class SitePermissions : public std::enable_shared_from_this<SitePermissions> {
 public:
  SitePermissions(std::filesystem::path dir, std::string start_url);

  // Reads the file; for a worker, since it waits for the disk.
  void load();
  // The verdict is Block until load() has read the answers: nothing is asked that could overwrite
  // them.
  shell::PermissionVerdict decide(const shell::PermissionRequest& request);
  // Takes the answer for every kind of the request and writes the file.
  util::Status remember(const shell::PermissionRequest& request, bool allowed);
  // Forgets every answer and removes the file (not a thing at its path that could not be read).
  util::Status forget();
  // What windows hand their pages' requests to; it keeps this object alive. Answers count at once;
  // the file is written by a worker of the runtime, since that waits for the disk.
  std::shared_ptr<const shell::PermissionPolicy> policy(shell::Runtime& runtime);

 private:
  // Takes the answer in; true when the file is to be written again.
  bool record(const shell::PermissionRequest& request, bool allowed);
  // Writes the answers as they are now, if the file is the program's to write.
  util::Status save();

  enum class FileState { NotRead, Read, Unreadable };
  struct Stored {
    FileState file = FileState::NotRead;
    PermissionAnswers answers;
  };

  std::filesystem::path file_;
  std::string start_url_;
  util::Guarded<Stored> stored_;
  // One writer at a time; each writes the latest answers, so the last write wins whatever the
  // order.
  std::mutex writing_;
};

// Forgets the answers of the application's site permissions, if it keeps any; a failure is
// written to the standard error stream.
void forget_site_permissions(shell::App& app);

}  // namespace app
