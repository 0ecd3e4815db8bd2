#pragma once
// Which platform operations the pages of which windows and origins may call.
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Capability {
  std::vector<std::string> windows;
  // Remote URL patterns such as "https://*.*"; pages of the program's own content always match.
  std::vector<std::string> remote_urls;
  std::vector<std::string> operations;
};

class AccessList {
 public:
  explicit AccessList(std::vector<Capability> capabilities)
      : capabilities_(std::move(capabilities)) {}

  bool allows(std::string_view operation, std::string_view window_label,
              std::string_view page_url) const;

 private:
  std::vector<Capability> capabilities_;
};

// Scheme and host of a URL against a pattern like "https://*.*": "*" in the host matches one or
// more characters; the pattern's host must match the whole host. Ports, paths, queries and
// fragments are not looked at.
bool url_matches_pattern(std::string_view url, std::string_view pattern);

// What a page is told when it may not call an operation.
std::string not_allowed_text(std::string_view operation, std::string_view window_label,
                             std::string_view page_url);

// The scheme the program's own front-end files are served under.
inline constexpr std::string_view local_scheme = "selo";

// True when the URL's scheme, compared without case, is the program's own (not one that merely
// starts like it).
bool names_local_scheme(std::string_view url);

}  // namespace shell
