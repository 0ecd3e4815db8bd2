/*
 * Runs the loopback test server. The constructor binds a port the kernel picks and starts an
 * acceptor thread, which starts one thread per connection. Each connection thread reads the
 * request head, looks up the handler for the exact path under mutex_, and runs it with an
 * HttpConnection around the socket. mutex_ guards handlers_, gates_ and connections_. The
 * destructor shuts the listener down so the acceptor returns, then opens every gate so parked
 * handlers finish, and joins every connection thread. http_head and respond build raw responses.
 */
#include "local_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <future>
#include <stdexcept>

namespace testsupport {

namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back into port;
// any failing step throws.
int listen_on_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

struct Request {
  std::string path;
  std::string head;
};

// The path of "GET /path HTTP/1.1" and the whole request head.
std::optional<Request> read_request(int fd) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the head; any body bytes that arrive with it are kept in
  // request but never used.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // If the client closes or errors before the head is complete, the request is dropped and serve
    // sends no reply.
    if (got <= 0) return std::nullopt;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  // The path is the text between the first two spaces, e.g. "GET /a?b HTTP/1.1" gives "/a?b",
  // query included, so handlers_ must be keyed with the query.
  const auto start = request.find(' ');
  const auto end = request.find(' ', start + 1);
  if (start == std::string::npos || end == std::string::npos) return std::nullopt;
  // The head is cut just after the CRLF of its last header line, leaving out the blank line;
  // header() depends on this to know where to stop.
  return Request{request.substr(start + 1, end - start - 1),
                 request.substr(0, request.find("\r\n\r\n") + 2)};
}

std::string_view reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

void Gate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

void Gate::wait() {
  std::unique_lock lock(mutex_);
  // The predicate makes wait return at once for a gate that is already open, and ignore spurious
  // wake-ups.
  opened_.wait(lock, [this] { return open_; });
}

std::optional<std::string> HttpConnection::header(std::string_view name) const {
  std::size_t line = head_.find("\r\n");
  // Starts at the CRLF ending the request line; each pass reads one header line, and the loop
  // stops once the CRLF found is the final one of the head.
  while (line != std::string::npos && line + 2 < head_.size()) {
    const std::size_t start = line + 2;
    const std::size_t end = head_.find("\r\n", start);
    const std::string_view text = std::string_view(head_).substr(start, end - start);
    const std::size_t colon = text.find(':');
    // The colon must sit exactly name.size() bytes in, so asking for "Range" does not match a
    // longer header name that starts with it; letter case is ignored.
    if (colon == name.size() && strncasecmp(text.data(), name.data(), name.size()) == 0) {
      std::string_view value = text.substr(colon + 1);
      while (value.starts_with(' ')) value.remove_prefix(1);
      return std::string(value);
    }
    line = end;
  }
  return std::nullopt;
}

bool HttpConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer show up as an error return instead of SIGPIPE.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A call interrupted by a signal is retried; any other zero or negative result means the
    // client is gone.
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool HttpConnection::send_file(const std::filesystem::path& file) {
  const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat status;
  ::fstat(in, &status);
  off_t offset = 0;
  bool whole = true;
  // sendfile moves offset forward itself, so short writes resume where they stopped until the size
  // from fstat is reached.
  while (offset < status.st_size) {
    const ssize_t sent =
        ::sendfile(fd_, in, &offset, static_cast<std::size_t>(status.st_size - offset));
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      whole = false;
      break;
    }
  }
  ::close(in);
  return whole;
}

LocalHttpServer::LocalHttpServer() {
  // A client that goes away mid-body must not end the test process; sendfile has no MSG_NOSIGNAL.
  std::signal(SIGPIPE, SIG_IGN);
  listener_ = listen_on_loopback(port_);
  // Returns once the acceptor runs: a thread still starting holds allocator locks, and a test that
  // forks at that moment would leave its child waiting on them forever.
  std::promise<void> started;
  acceptor_ = std::thread([this, &started] {
    started.set_value();
    accept_connections();
  });
  started.get_future().wait();
}

LocalHttpServer::~LocalHttpServer() {
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  std::vector<std::thread> connections;
  {
    // Handlers still starting look themselves up under the lock, so join outside it.
    std::lock_guard lock(mutex_);
    // Handlers parked in Gate::wait would otherwise never return, and the joins below would hang.
    for (auto& gate : gates_) gate->open();
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection.join();
}

void LocalHttpServer::on(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  // A later call for the same path replaces the handler; connections already being served keep the
  // copy they took.
  handlers_[path] = std::move(handler);
}

std::string LocalHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::shared_ptr<Gate> LocalHttpServer::gate() {
  std::lock_guard lock(mutex_);
  // The server keeps a reference to each gate so its destructor can open it even if the test has
  // dropped its own.
  return gates_.emplace_back(std::make_shared<Gate>());
}

void LocalHttpServer::accept_connections() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Transient failures are retried; any other error, including the one after shutdown, ends
      // the acceptor.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void LocalHttpServer::serve(int fd) {
  if (const auto request = read_request(fd)) {
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      const auto found = handlers_.find(request->path);
      // The handler is copied out so it runs without the lock; a handler that blocks on a gate
      // then stalls no other connection.
      if (found != handlers_.end()) handler = found->second;
    }
    HttpConnection connection(fd, request->path, request->head);
    if (handler) {
      handler(connection);
    } else {
      connection.send(http_head(404, 0));
    }
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

// E.g. http_head(404, 0) gives "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length:
// 0\r\n\r\n"; extra_headers is appended as it is, so each header in it must end with its own CRLF.
std::string http_head(int status, std::optional<std::size_t> content_length,
                      std::string_view extra_headers) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason(status)) +
                     "\r\nConnection: close\r\n";
  if (content_length) head += "Content-Length: " + std::to_string(*content_length) + "\r\n";
  head += extra_headers;
  return head + "\r\n";
}

LocalHttpServer::Handler respond(int status, std::string body, std::string extra_headers) {
  // Capturing by value lets one handler answer any number of requests after respond has returned.
  return [=](HttpConnection& connection) {
    connection.send(http_head(status, body.size(), extra_headers) + body);
  };
}

// The port was handed out by the kernel and its listener is closed at once, so nothing listens
// there unless another socket claims it in the meantime.
std::string unreachable_url() {
  int port = 0;
  const int fd = listen_on_loopback(port);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(port) + "/file.bin";
}

}  // namespace testsupport
