#include "shell/http/curl_http_client.h"

#include <mutex>
#include <string_view>

namespace shell {

namespace http {

namespace {

// Big reads keep the per-chunk cost (one callback, one write to disk) small against the bytes.
constexpr long buffer_size = 512 * 1024;
constexpr long max_redirects = 10;
constexpr const char* allowed_protocols = "http,https";

// libcurl's global set-up is not safe to race with other threads' first use, so it happens once,
// before any handle exists.
CURLcode global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl().global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

// The URL's scheme in lower case; empty when there is none.
std::string scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return scheme;
}

bool fits_a_cookie_line(std::string_view field) {
  return field.find_first_of("\t\r\n") == std::string_view::npos;
}

// The cookie as a line of the cookie file format libcurl reads, so that its own cookie engine
// decides where each cookie goes (redirects to other hosts included). Nothing for a cookie whose
// fields would break the line.
std::optional<std::string> cookie_line(const HttpCookie& cookie) {
  for (const std::string* field : {&cookie.domain, &cookie.path, &cookie.name, &cookie.value}) {
    if (!fits_a_cookie_line(*field)) return std::nullopt;
  }
  if (cookie.domain.empty() || cookie.name.empty()) return std::nullopt;
  std::string line = cookie.http_only ? "#HttpOnly_" : "";
  line += cookie.domain + "\t" + (cookie.include_subdomains ? "TRUE" : "FALSE") + "\t" +
          (cookie.path.empty() ? "/" : cookie.path) + "\t" + (cookie.secure ? "TRUE" : "FALSE") +
          "\t" + std::to_string(cookie.expires) + "\t" + cookie.name + "\t" + cookie.value;
  return line;
}

// What the page's session adds to a request: its user agent, proxy, certificate policy, cookies.
void apply_session(CURL* handle, const HttpSession& session) {
  if (!session.user_agent.empty()) {
    curl().easy_setopt(handle, CURLOPT_USERAGENT, session.user_agent.c_str());
  }
  if (session.proxy_url) curl().easy_setopt(handle, CURLOPT_PROXY, session.proxy_url->c_str());
  if (!session.verify_tls) {
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  // The cookie engine on, reading no file: it keeps what the session gives and what the server
  // sets during this one request.
  curl().easy_setopt(handle, CURLOPT_COOKIEFILE, "");
  for (const HttpCookie& cookie : session.cookies) {
    if (const auto line = cookie_line(cookie)) {
      curl().easy_setopt(handle, CURLOPT_COOKIELIST, line->c_str());
    }
  }
}

// One GET in progress: the receiver, and what happened so far.
struct Transfer {
  Transfer(CURL* easy, HttpReceiver& to) : handle(easy), receiver(to) {}

  CURL* handle;
  HttpReceiver& receiver;
  bool head_delivered = false;
  // The receiver's refusal, when it stopped the transfer.
  std::optional<std::string> refusal;

  bool deliver_head() {
    if (head_delivered) return true;
    head_delivered = true;
    HttpHead head;
    curl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    curl_off_t length = -1;
    if (curl().easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      head.content_length = static_cast<std::uint64_t>(length);
    }
    return accept(receiver.on_head(head));
  }

  bool accept(const util::Status& status) {
    if (!status) refusal = status.error();
    return status.ok();
  }
};

// Only the final response's body arrives here: libcurl skips the bodies of redirects it follows.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (!transfer.deliver_head()) return CURL_WRITEFUNC_ERROR;
  const std::span chunk(reinterpret_cast<const std::byte*>(data), length);
  return transfer.accept(transfer.receiver.on_chunk(chunk)) ? length : CURL_WRITEFUNC_ERROR;
}

}  // namespace

CurlHttpClient::CurlHttpClient(CurlEasy handle, const HttpClientOptions& options)
    : handle_(std::move(handle)), options_(options) {}

std::optional<HttpFailure> CurlHttpClient::get(const std::string& url, HttpReceiver& receiver) {
  // libcurl would guess a scheme for text without one; this client only speaks http and https.
  if (const std::string scheme = scheme_of(url); scheme != "http" && scheme != "https") {
    return HttpFailure{HttpFailureKind::NoResponse, "Unsupported URL scheme \"" + scheme +
                                                        "\": only http and https are fetched"};
  }
  CURL* const handle = handle_.get();
  Transfer transfer{handle, receiver};
  char error_text[CURL_ERROR_SIZE] = "";
  const long stall_seconds = static_cast<long>(options_.stall_timeout.count());

  curl().easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, allowed_protocols);
  curl().easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
  curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easy_setopt(handle, CURLOPT_MAXREDIRS, max_redirects);
  curl().easy_setopt(handle, CURLOPT_BUFFERSIZE, buffer_size);
  // Worker threads must not get signals from name resolution timeouts.
  curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, stall_seconds);
  curl().easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl().easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
  curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl().easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  apply_session(handle, options_.session);

  const CURLcode code = curl().easy_perform(handle);
  // The buffer lives on this stack frame only.
  curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

  if (code == CURLE_OK && transfer.deliver_head()) return std::nullopt;
  if (transfer.refusal) return HttpFailure{HttpFailureKind::Stopped, *transfer.refusal};
  const std::string text = error_text[0] != '\0' ? error_text : curl().easy_strerror(code);
  return HttpFailure{
      transfer.head_delivered ? HttpFailureKind::BrokenBody : HttpFailureKind::NoResponse, text};
}

}  // namespace http

util::Result<std::unique_ptr<HttpClient>> make_http_client(const HttpClientOptions& options) {
  if (const CURLcode code = http::global_init(); code != CURLE_OK) {
    return util::error(std::string("libcurl could not be set up: ") +
                       http::curl().easy_strerror(code));
  }
  http::CurlEasy handle(http::curl().easy_init());
  if (!handle) return util::error("libcurl could not create a transfer handle");
  return std::unique_ptr<HttpClient>(
      std::make_unique<http::CurlHttpClient>(std::move(handle), options));
}

}  // namespace shell
