#pragma once
// Which URLs the program hands to the desktop's default handler. Only web pages (http, https),
// mail (mailto) and calls (tel) leave the program: a local file (a page could name one it has
// just downloaded), a custom scheme or anything that does not parse cleanly would let a page open
// the user's files or start programs.
#include <string_view>

#include "util/result.h"

namespace shell {

// Success when the URL may be opened outside; otherwise the text the caller is told. The scheme is
// compared without case; http and https need a host and must not carry a user name or password;
// spaces and control characters are refused everywhere.
util::Status check_external_url(std::string_view url);

}  // namespace shell
