#pragma once
// Bytes a page sent with a call as a binary body beside the JSON message, which carries only a
// reference to them ({"__bytes": <index into PageCall::bytes>}). The body is read once, straight
// into whatever the command writes, so the bytes never pass through JSON.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "util/result.h"

namespace shell {

class PageBytes {
 public:
  // Takes each piece of the body in order; an error stops the transfer with that error.
  using Sink = std::function<util::Status(std::span<const std::byte> piece)>;

  virtual ~PageBytes() = default;
  // The size the page announced; a body of any other length fails.
  virtual std::uint64_t size() const = 0;
  // Waits until the whole body went into `sink` or the transfer failed: the body was longer or
  // shorter than announced, the window closed, the call settled, or the sink refused a piece.
  // Called once, from a worker, which also runs `sink`, one piece at a time, while the main loop
  // reads the next.
  virtual util::Status receive(Sink sink) = 0;
};

}  // namespace shell
