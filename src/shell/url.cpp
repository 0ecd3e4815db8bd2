#include "shell/url.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "shell/http/curl_library.h"
#include "util/ascii.h"

namespace shell {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* handle) const { http::curl().url_cleanup(handle); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { http::curl().free(text); }
};

bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// The scheme of "scheme:rest" in lower case, or nothing when the text does not start with one.
std::optional<std::string> scheme_of(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  if (std::isalpha(static_cast<unsigned char>(scheme.front())) == 0 ||
      !std::all_of(scheme.begin(), scheme.end(), is_scheme_char)) {
    return std::nullopt;
  }
  return util::ascii_lowercase(scheme);
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
  const std::string owned(text);
  auto scheme = scheme_of(owned);
  if (!scheme) return std::nullopt;
  // "mailto:", "data:", "about:" and the like have no authority, so no host.
  if (owned.compare(scheme->size(), 3, "://") != 0) return Url{*scheme, "", owned, ""};

  std::unique_ptr<CURLU, CurlUrlDeleter> handle(http::curl().url());
  if (!handle || http::curl().url_set(handle.get(), CURLUPART_URL, owned.c_str(),
                                      CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  char* host = nullptr;
  const CURLUcode found = http::curl().url_get(handle.get(), CURLUPART_HOST, &host, 0);
  std::unique_ptr<char, CurlTextDeleter> host_owner(host);
  if (found != CURLUE_OK && found != CURLUE_NO_HOST) return std::nullopt;
  if (host == nullptr) return Url{*scheme, "", owned, ""};
  std::string origin = *scheme + "://" + host;
  char* port = nullptr;
  if (http::curl().url_get(handle.get(), CURLUPART_PORT, &port, 0) == CURLUE_OK) {
    std::unique_ptr<char, CurlTextDeleter> port_owner(port);
    origin += std::string(":") + port;
  }
  return Url{*scheme, host, owned, std::move(origin)};
}

}  // namespace shell
