#pragma once
// Why a page could not be loaded or stopped, and the program's page shown in its place.
#include <functional>
#include <string>

namespace shell {

enum class LoadFailure {
  // No route to the network.
  Offline,
  // The host name could not be resolved.
  HostNotFound,
  // Nothing answered at the address.
  Refused,
  // The site's certificate was not accepted.
  Certificate,
  Other,
  // The engine's process that ran the page ended (it crashed, or ran out of memory).
  Ended,
};

// The complete HTML document shown instead of the page at `address`.
using LoadErrorPage = std::function<std::string(LoadFailure failure, const std::string& address)>;

}  // namespace shell
