#include "shell/bridge_router.h"

#include <charconv>

#include "shell/app.h"
#include "shell/bridge_message.h"
#include "shell/platform_ops.h"

namespace shell {

namespace {

constexpr std::size_t max_known_tokens = 256;
constexpr std::size_t max_token_size = 64;
// The relay's own messages start with a control character the page's JSON text never starts with:
// "\x02<size>" asks for a ticket for a body of that many bytes; "\x03<ticket> <ticket>...\n<call>"
// is a call whose arguments name binary bodies uploaded under those tickets.
// "\x04<call>" is a call the relay sends because the person clicked the action that carries it.
constexpr char mint_mark = '\x02';
constexpr char call_with_bytes_mark = '\x03';
constexpr char persons_click_mark = '\x04';
// How long a ticket waits for the next piece of its upload.
constexpr std::chrono::seconds upload_wait(30);

// Messages up to this size are parsed on the main thread: that costs less than the hop to a worker
// and back. Larger ones are parsed on a worker, so that the window keeps responding.
constexpr std::size_t max_main_thread_message = 16 * 1024;

std::vector<std::string> split_tickets(std::string_view list) {
  std::vector<std::string> tickets;
  while (!list.empty()) {
    const auto space = list.find(' ');
    if (space != 0) tickets.emplace_back(list.substr(0, space));
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return tickets;
}

}  // namespace

BridgeRouter::BridgeRouter(App& app, BridgeHost& host, const AccessList& access,
                           PageCallHandler page_calls)
    : app_(app),
      host_(host),
      access_(access),
      page_calls_(std::move(page_calls)),
      tickets_([&host](std::function<void()> work) { host.post_to_main(std::move(work)); }) {}

std::shared_ptr<BridgeEndpoint> BridgeRouter::open_endpoint(const std::string& label) {
  auto endpoint = std::make_shared<BridgeEndpoint>();
  endpoint->labels.push_back(label);
  return endpoint;
}

void BridgeRouter::join(BridgeEndpoint& endpoint, const std::string& label) {
  endpoint.labels.push_back(label);
  endpoint.shared = true;
}

void BridgeRouter::leave(BridgeEndpoint& endpoint, const std::string& label) {
  std::erase(endpoint.labels, label);
  std::erase_if(endpoint.token_labels, [&](const auto& known) { return known.second == label; });
}

void BridgeRouter::receive(const std::shared_ptr<BridgeEndpoint>& endpoint, std::string_view text,
                           std::shared_ptr<BridgeReply> reply) {
  // The token and the document address are written by the relay of the calling document.
  const auto token_end = text.find('\n');
  const auto url_end =
      token_end == std::string_view::npos ? token_end : text.find('\n', token_end + 1);
  if (token_end == 0 || token_end > max_token_size || url_end == std::string_view::npos) {
    return reply->answer(false, "Invalid message: no caller");
  }
  Message message{std::string(text.substr(0, token_end)),
                  std::string(text.substr(token_end + 1, url_end - token_end - 1)),
                  std::string(text.substr(url_end + 1))};

  if (!endpoint->shared && endpoint->labels.size() == 1) {
    return handle(*endpoint, endpoint->labels.front(), std::move(message), std::move(reply));
  }
  if (auto known = endpoint->token_labels.find(message.token);
      known != endpoint->token_labels.end()) {
    return handle(*endpoint, known->second, std::move(message), std::move(reply));
  }
  const std::string token = message.token;
  auto& queue = endpoint->unresolved[token];
  queue.push_back({std::move(message), std::move(reply)});
  if (queue.size() == 1) resolve_token(endpoint, token);
}

// Answers on the main thread, at once when settled there; the tickets the call claimed end with it.
Responder BridgeRouter::responder_for(std::shared_ptr<BridgeReply> reply,
                                      std::vector<std::string> claimed) {
  return Responder([this, reply = std::move(reply), claimed = std::move(claimed)](
                       bool ok, std::string payload) mutable {
    if (host_.on_main_thread()) {
      tickets_.expire(claimed);
      return reply->answer(ok, payload);
    }
    host_.post_to_main([this, reply = std::move(reply), claimed = std::move(claimed), ok,
                        payload = std::move(payload)] {
      tickets_.expire(claimed);
      reply->answer(ok, payload);
    });
  });
}

// Runs the operation on the thread the call is on, except one that may block, which moves from the
// main thread to a worker.
void BridgeRouter::run_platform_op(PageCall& call) {
  if (!access_.allows(call.command, call.window_label, call.page_url)) {
    return call.responder.reject(not_allowed_text(call.command, call.window_label, call.page_url));
  }
  const PlatformOp* operation = find_platform_op(call.command);
  auto window = app_.window(call.window_label);
  if (operation == nullptr) return call.responder.reject(call.command + " is not supported");
  if (!window) return call.responder.reject("Window not found");
  if (operation->blocking == PlatformOp::Blocking::May && host_.on_main_thread()) {
    auto moved = std::make_shared<Responder>(std::move(call.responder));
    return app_.runtime().spawn(
        [this, operation, window = std::move(window), args = std::move(call.args), moved] {
          try {
            operation->run(app_, window, args, *moved);
          } catch (const std::exception& failure) {
            moved->reject(failure.what());
          }
        });
  }
  operation->run(app_, window, call.args, call.responder);
}

void BridgeRouter::route(PageCall call) {
  try {
    // Names with a service prefix are platform operations, governed by the access list; the
    // program's own page commands are not, and their table decides where each body runs.
    if (call.command.find(':') != std::string::npos) return run_platform_op(call);
    if (!page_calls_ || !page_calls_(app_, call)) {
      call.responder.reject("Command " + call.command + " not found");
    }
  } catch (const std::exception& failure) {
    // Reaches the page only when the call was not answered yet.
    call.responder.reject(failure.what());
  }
}

void BridgeRouter::parse_and_route(const std::string& label, std::string page_url, std::string text,
                                   std::vector<std::shared_ptr<PageBytes>> bytes,
                                   bool persons_click, Responder responder) {
  auto message = parse_bridge_message(text);
  text = std::string();  // The parsed form is all that is needed from here on.
  if (!message) return responder.reject(message.error());
  route(PageCall{std::move(message->name), std::move(message->args), label, std::move(responder),
                 std::move(page_url), std::move(bytes), persons_click});
}

// A ticket for a body the relay is about to upload; it ends by itself when the upload does not
// begin or stops moving.
void BridgeRouter::mint(const TicketOwner& owner, const std::string& text, BridgeReply& reply) {
  std::uint64_t size = 0;
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data() + 1, end, size);
  if (read.ec != std::errc() || read.ptr != end) return reply.answer(false, "Invalid size");
  auto ticket = tickets_.mint(owner, size);
  if (!ticket) return reply.answer(false, ticket.error());
  host_.check_every(upload_wait,
                    [this, ticket = *ticket] { return tickets_.check_progress(ticket); });
  reply.answer(true, *ticket);
}

void BridgeRouter::handle(BridgeEndpoint& endpoint, const std::string& label, Message message,
                          std::shared_ptr<BridgeReply> reply) {
  if (MessageParts::is_part(message.text)) {
    auto whole = endpoint.parts.add(message.token, std::move(message.text));
    if (!whole) return reply->answer(false, whole.error());
    if (!whole.value()) return reply->answer(true, "null");
    message.text = std::move(*whole.value());
  }

  // A clicked action's call is small and carries no bytes.
  if (message.text.starts_with(persons_click_mark)) {
    message.text.erase(0, 1);
    if (message.text.empty() || message.text.front() < 0x20 ||
        message.text.size() > max_main_thread_message) {
      return reply->answer(false, "Invalid message");
    }
    return parse_and_route(label, std::move(message.page_url), std::move(message.text), {}, true,
                           responder_for(std::move(reply), {}));
  }
  if (message.text.starts_with(mint_mark)) {
    return mint(TicketOwner{label, message.token}, message.text, *reply);
  }
  std::vector<std::string> named;
  std::vector<std::shared_ptr<PageBytes>> bytes;
  if (message.text.starts_with(call_with_bytes_mark)) {
    auto header_end = message.text.find('\n');
    if (header_end == std::string::npos) return reply->answer(false, "Invalid message");
    named = split_tickets(std::string_view(message.text).substr(1, header_end - 1));
    message.text.erase(0, header_end + 1);
    auto claimed = tickets_.claim(TicketOwner{label, message.token}, named);
    if (!claimed) return reply->answer(false, claimed.error());
    bytes = std::move(*claimed);
  }

  if (message.text.size() <= max_main_thread_message) {
    return parse_and_route(label, std::move(message.page_url), std::move(message.text),
                           std::move(bytes), false,
                           responder_for(std::move(reply), std::move(named)));
  }
  app_.runtime().spawn([this, label, message = std::move(message), reply = std::move(reply),
                        named = std::move(named), bytes = std::move(bytes)]() mutable {
    parse_and_route(label, std::move(message.page_url), std::move(message.text), std::move(bytes),
                    false, responder_for(std::move(reply), std::move(named)));
  });
}

void BridgeRouter::settle_token(BridgeEndpoint& endpoint, const std::string& token,
                                const std::string* label) {
  auto queued = std::move(endpoint.unresolved[token]);
  endpoint.unresolved.erase(token);
  if (label != nullptr) {
    if (endpoint.token_labels.size() >= max_known_tokens) endpoint.token_labels.clear();
    endpoint.token_labels[token] = *label;
  }
  for (auto& queued_message : queued) {
    if (label == nullptr) {
      queued_message.reply->answer(false, "Unknown caller");
    } else {
      handle(endpoint, *label, std::move(queued_message.message), std::move(queued_message.reply));
    }
  }
}

// Asks each window of the endpoint for its document's token; the one that answers with `token` is
// the caller.
void BridgeRouter::resolve_token(const std::shared_ptr<BridgeEndpoint>& endpoint,
                                 const std::string& token) {
  struct Search {
    std::weak_ptr<BridgeEndpoint> endpoint;
    std::string token;
    std::size_t waiting = 0;
    bool found = false;
  };
  if (endpoint->labels.empty()) return settle_token(*endpoint, token, nullptr);
  auto search = std::make_shared<Search>(Search{endpoint, token, endpoint->labels.size(), false});
  // A copy: an answer given at once may settle the token while the labels are being walked.
  const std::vector<std::string> labels = endpoint->labels;
  for (const std::string& label : labels) {
    host_.read_document_token(label, [this, search, label](std::optional<std::string> read) {
      Search& state = *search;
      --state.waiting;
      auto owner = state.endpoint.lock();
      if (!owner || state.found) return;
      if (read == state.token) {
        state.found = true;
        settle_token(*owner, state.token, &label);
      } else if (state.waiting == 0) {
        settle_token(*owner, state.token, nullptr);
      }
    });
  }
}

}  // namespace shell
