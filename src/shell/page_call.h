#pragma once
// A call of the program's page commands from a page, and the one-shot answer to it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/page_bytes.h"
#include "util/json_read.h"

namespace shell {

// Settles the page's promise exactly once: resolve or reject, whichever comes first; a responder
// dropped without an answer rejects, so no promise waits forever. Safe to use from any thread.
class Responder {
 public:
  using Settle = std::function<void(bool ok, std::string json_or_error)>;

  explicit Responder(Settle settle) : settle_(std::move(settle)) {}
  Responder(Responder&& other) noexcept : settle_(std::exchange(other.settle_, nullptr)) {}
  Responder& operator=(Responder&&) = delete;
  Responder(const Responder&) = delete;
  ~Responder() {
    if (settle_) settle_(false, "The call was dropped without an answer");
  }

  // Resolves with the JSON value (e.g. "null").
  void resolve(std::string json = "null") { settle(true, std::move(json)); }
  void reject(std::string text) { settle(false, std::move(text)); }

 private:
  void settle(bool ok, std::string payload) {
    if (!settle_) return;
    auto settle = std::move(settle_);
    settle_ = nullptr;
    settle(ok, std::move(payload));
  }
  Settle settle_;
};

struct PageCall {
  std::string command;
  util::Json args;
  std::string window_label;
  Responder responder;
  // The address of the document that made the call (not of whatever the window shows by now).
  std::string page_url;
  // Binary bodies sent beside the message; the arguments name them as {"__bytes": <index>}.
  std::vector<std::shared_ptr<PageBytes>> bytes = {};
  // True only for the call of an action the program put into the page, sent by the bridge because
  // the person clicked it; no call the page makes itself is.
  bool persons_click = false;
};

class App;
// Returns false when it does not serve the command; the call is then rejected as unknown.
using PageCallHandler = std::function<bool(App& app, PageCall& call)>;

}  // namespace shell
