#pragma once
// A plain HTTP client for file downloads: one GET, the final response's head, then its body in
// chunks as they arrive. Only http and https; redirects are followed.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "util/result.h"

namespace shell {

struct HttpHead {
  // The final response's status, after redirects.
  long status = 0;
};

// Takes the response as it arrives. An error from either call stops the transfer.
class HttpReceiver {
 public:
  virtual ~HttpReceiver() = default;
  // Called once, before the first body chunk (or at the end of an empty body).
  virtual util::Status on_head(const HttpHead& head) = 0;
  // The body's bytes, in order; the span is only valid during the call.
  virtual util::Status on_chunk(std::span<const std::byte> chunk) = 0;
};

enum class HttpFailureKind {
  // No response: a refused scheme, name resolution, connection, TLS, or too many redirects.
  NoResponse,
  // The response started but its body could not be read to the end.
  BrokenBody,
  // The receiver stopped the transfer; the text is the receiver's own.
  Stopped,
};

struct HttpFailure {
  HttpFailureKind kind;
  std::string text;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends one GET for an absolute URL and hands the response to the receiver. Nothing when the
  // whole body was delivered.
  virtual std::optional<HttpFailure> get(const std::string& url, HttpReceiver& receiver) = 0;
};

struct HttpClientOptions {
  // A transfer that moves no byte for this long fails, so that a stalled server cannot hold a
  // download forever; a slow one that keeps moving is left alone.
  std::chrono::seconds stall_timeout{60};
};

// A new client with nothing shared with other clients: no connections, cookies or settings.
util::Result<std::unique_ptr<HttpClient>> make_http_client(const HttpClientOptions& options = {});

}  // namespace shell
