#pragma once
// The HTTP client on libcurl: one easy handle per client, never shared.
#include <memory>

#include "shell/http/curl_library.h"
#include "shell/http_client.h"

namespace shell::http {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(CurlEasy handle, const HttpClientOptions& options);

  std::optional<HttpFailure> get(const std::string& url, HttpReceiver& receiver) override;

 private:
  CurlEasy handle_;
  HttpClientOptions options_;
};

}  // namespace shell::http
