#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. Each path has a handler that
// writes the raw response itself, so a test can send any status, stall, trickle or cut a body off.
// Handlers may run on after the client is done, so they own what they send.
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// Holds handlers back until a test lets them go on; the server opens every gate when it stops.
class Gate {
 public:
  void open();
  void wait();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class HttpConnection {
 public:
  HttpConnection(int fd, std::string path, std::string head)
      : fd_(fd), path_(std::move(path)), head_(std::move(head)) {}

  const std::string& path() const { return path_; }
  // The request's header of that name (case does not matter), without leading spaces.
  std::optional<std::string> header(std::string_view name) const;
  // False once the client has gone.
  bool send(std::string_view bytes);
  bool send_file(const std::filesystem::path& file);

 private:
  int fd_;
  std::string path_;
  std::string head_;
};

class LocalHttpServer {
 public:
  using Handler = std::function<void(HttpConnection&)>;

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Paths without a handler answer 404 with an empty body.
  void on(const std::string& path, Handler handler);
  std::string url(std::string_view path) const;
  std::shared_ptr<Gate> gate();

 private:
  void accept_connections();
  void serve(int fd);

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  std::vector<std::shared_ptr<Gate>> gates_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A response head with "Connection: close"; the length header only when a length is given.
std::string http_head(int status, std::optional<std::size_t> content_length,
                      std::string_view extra_headers = {});
// A complete response with the body.
LocalHttpServer::Handler respond(int status, std::string body, std::string extra_headers = {});
// A URL on 127.0.0.1 where nothing listens.
std::string unreachable_url();

}  // namespace testsupport
