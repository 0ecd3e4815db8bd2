#pragma once
// The native end of the page bridge, apart from the platform's script message handler: the framing
// of the relay's messages, tokens of the calling documents, tickets of binary bodies, the access
// check and the route of each call to a platform operation or to the program's page commands. Each
// call is answered exactly once, on the main thread.
//
// Main thread only, except what it hands to workers itself.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access_list.h"
#include "shell/byte_tickets.h"
#include "shell/message_parts.h"
#include "shell/page_call.h"

namespace shell {

class App;

// The answer end of one message, as the platform's message handler gives it.
class BridgeReply {
 public:
  virtual ~BridgeReply() = default;
  // Resolves the page's promise with the text, or rejects it with the text as its message. Main
  // thread; the router calls it once per message.
  virtual void answer(bool ok, const std::string& text) = 0;
};

// What the router needs of the platform besides the App.
class BridgeHost {
 public:
  virtual ~BridgeHost() = default;
  virtual bool on_main_thread() const = 0;
  // Queues the work into the main loop; from any thread.
  virtual void post_to_main(std::function<void()> work) = 0;
  // Calls `check` on the main thread every `interval` for as long as it returns true.
  virtual void check_every(std::chrono::seconds interval, std::function<bool()> check) = 0;
  // Reads the bridge token of the document that window `label` shows, from where only the relay
  // writes it, and calls `done` on the main thread with it; nothing when there is none (the window
  // is gone, for one).
  virtual void read_document_token(const std::string& label,
                                   std::function<void(std::optional<std::string>)> done) = 0;
};

// The windows whose web views share one set of page scripts (a window and the popups its pages
// opened), which of them each document's relay speaks for, and the parts of large messages still
// arriving. Every document's relay sends a random token of its own that only the relay's world can
// read; the router learns a token's window by reading it from each view once.
class BridgeEndpoint {
 private:
  friend class BridgeRouter;

  struct Message {
    std::string token;
    // The address of the calling document.
    std::string page_url;
    std::string text;
  };
  struct QueuedMessage {
    Message message;
    std::shared_ptr<BridgeReply> reply;
  };

  std::vector<std::string> labels;
  // Once a second window has joined, every document is told by its token, even when one window is
  // left: a document of a window that has gone never speaks for another.
  bool shared = false;
  std::map<std::string, std::string> token_labels;
  std::map<std::string, std::vector<QueuedMessage>> unresolved;
  MessageParts parts;
};

class BridgeRouter {
 public:
  // Platform operations are checked against `access`; other calls go to `page_calls`.
  BridgeRouter(App& app, BridgeHost& host, const AccessList& access, PageCallHandler page_calls);
  BridgeRouter(const BridgeRouter&) = delete;
  BridgeRouter& operator=(const BridgeRouter&) = delete;

  // The endpoint of a web view of window `label` with page scripts of its own.
  static std::shared_ptr<BridgeEndpoint> open_endpoint(const std::string& label);
  // Window `label`'s web view runs with the endpoint's page scripts: a popup, or a further window
  // in the web process of the endpoint's first.
  static void join(BridgeEndpoint& endpoint, const std::string& label);
  // Window `label` is gone; the endpoint speaks for the windows that are left.
  static void leave(BridgeEndpoint& endpoint, const std::string& label);

  // One message from a relay of the endpoint: "<token>\n<document address>\n<message>".
  void receive(const std::shared_ptr<BridgeEndpoint>& endpoint, std::string_view text,
               std::shared_ptr<BridgeReply> reply);

  // The tickets of binary bodies that pages send with their calls.
  ByteTickets& tickets() { return tickets_; }
  // Window `label` is gone: the transfers of its pages end.
  void window_closed(const std::string& label) { tickets_.close_window(label); }

 private:
  using Message = BridgeEndpoint::Message;

  void handle(BridgeEndpoint& endpoint, const std::string& label, Message message,
              std::shared_ptr<BridgeReply> reply);
  void mint(const TicketOwner& owner, const std::string& text, BridgeReply& reply);
  void parse_and_route(const std::string& label, std::string page_url, std::string text,
                       std::vector<std::shared_ptr<PageBytes>> bytes, bool persons_click,
                       Responder responder);
  void route(PageCall call);
  void run_platform_op(PageCall& call);
  Responder responder_for(std::shared_ptr<BridgeReply> reply, std::vector<std::string> claimed);
  void resolve_token(const std::shared_ptr<BridgeEndpoint>& endpoint, const std::string& token);
  void settle_token(BridgeEndpoint& endpoint, const std::string& token, const std::string* label);

  App& app_;
  BridgeHost& host_;
  const AccessList& access_;
  PageCallHandler page_calls_;
  ByteTickets tickets_;
};

}  // namespace shell
