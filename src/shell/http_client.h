#pragma once
// A plain HTTP client for file downloads: one GET, the final response's head, then its body in
// chunks as they arrive. Only http and https; redirects are followed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/result.h"

namespace shell {

struct HttpHead {
  // The final response's status, after redirects.
  long status = 0;
  // The body's length as the response states it; nothing when it does not.
  std::optional<std::uint64_t> content_length;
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

// A cookie as the web view stores it.
struct HttpCookie {
  // A leading "." (with include_subdomains) for a domain cookie, the bare host for a host one.
  std::string domain;
  bool include_subdomains = false;
  std::string path = "/";
  bool secure = false;
  bool http_only = false;
  // Seconds since the epoch; 0 for a cookie of the session.
  std::int64_t expires = 0;
  std::string name;
  std::string value;
};

// What a request made for a page carries, so that the server sees the visitor of the web view.
struct HttpSession {
  // Empty: the client's own.
  std::string user_agent;
  std::optional<std::string> proxy_url;
  bool verify_tls = true;
  // Sent only where their domain, path and secure flag allow, redirects included.
  std::vector<HttpCookie> cookies;
};

struct HttpClientOptions {
  // A transfer that moves no byte for this long fails, so that a stalled server cannot hold a
  // download forever; a slow one that keeps moving is left alone.
  std::chrono::seconds stall_timeout{60};
  HttpSession session;
};

// A new client with nothing shared with other clients: no connections, and only the cookies and
// settings of its options.
util::Result<std::unique_ptr<HttpClient>> make_http_client(const HttpClientOptions& options = {});

}  // namespace shell
