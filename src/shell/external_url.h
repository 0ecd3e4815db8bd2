#pragma once
// Which URLs the program hands to the desktop's default handler. Only web pages (http, https),
// mail (mailto) and calls (tel) leave the program: a local file (a page could name one it has
// just downloaded), a custom scheme or anything that does not parse cleanly would let a page open
// the user's files or start programs.
#include <string>
#include <string_view>

#include "util/result.h"

namespace shell {

// Success when the URL may be opened outside; otherwise the text the caller is told. The scheme is
// compared without case; http and https need a host and must not carry a user name or password;
// spaces and control characters are refused everywhere.
util::Status check_external_url(std::string_view url);

// The URL as it is handed to the desktop: a mailto: URL loses every "attach" and "attachment"
// field (names compared after percent-decoding, without case), since mail clients attach the local
// file such a field names; the rest of the URL is kept as written. Other URLs come back unchanged.
std::string without_mail_attachments(std::string_view url);

}  // namespace shell
