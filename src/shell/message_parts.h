#pragma once
// Reassembly of large bridge messages sent in parts: "\x01<id> <index> <count>\n<text>". Parts of
// one message come in order; a page can keep only a few large messages open at a time, so an
// unfinished one cannot pile up memory.
#include <map>
#include <optional>
#include <string>

#include "util/result.h"

namespace shell {

class MessageParts {
 public:
  // Whether a message text is a part rather than a whole message.
  static bool is_part(const std::string& text) { return !text.empty() && text.front() == '\x01'; }

  // Takes one part sent by the page with this token. Gives the whole text once the last part is
  // in; nothing while parts are missing; an error for a malformed part or one out of order (the
  // message it belonged to is dropped).
  util::Result<std::optional<std::string>> add(const std::string& token, std::string part);

  std::size_t open_messages() const { return open_.size(); }

 private:
  struct Partial {
    std::string text;
    unsigned long next_index = 0;
  };
  std::map<std::string, Partial> open_;
};

}  // namespace shell
