/*
 * Parses a page's call with a SAX handler that builds the JSON document itself, so that arrays of
 * small unsigned integers become binary values. A stack of frames holds each object or array still
 * open; every finished value joins the innermost frame, or becomes the root when none is open.
 * parse_bridge_message then requires an object with a string "cmd".
 */
#include "shell/bridge_message.h"

#include <vector>

namespace shell {

namespace {

using util::Json;

// Objects and arrays count alike; open() refuses the 257th nested one, which stops the parse.
constexpr std::size_t max_depth = 256;

// Builds the document like nlohmann's own DOM parser, except that an array keeps its elements as
// bytes for as long as every element is an integer from 0 to 255.
class ByteArraySax {
 public:
  Json root;
  std::string error;

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) {
    // Only an array still in byte mode takes the value as a byte: for [1, 300], 1 is kept as a
    // byte, then 300 goes to add(), which turns the 1 into an ordinary element first.
    if (value <= 255 && !open_.empty() && open_.back().bytes) {
      open_.back().byte_values.push_back(static_cast<std::uint8_t>(value));
      return true;
    }
    return add(Json(value));
  }
  bool number_float(Json::number_float_t value, const std::string&) { return add(Json(value)); }
  bool string(std::string& value) { return add(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }
  bool key(std::string& name) {
    open_.back().key = std::move(name);
    return true;
  }
  bool start_object(std::size_t) { return open(Json::object(), false); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array(), true); }
  bool end_array() {
    Frame& frame = open_.back();
    // An array that ended in byte mode, an empty one included, becomes a binary value.
    if (frame.bytes) frame.value = Json::binary(std::move(frame.byte_values));
    return close();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) {
    error = failure.what();
    return false;
  }

 private:
  struct Frame {
    Json value;
    bool bytes;
    std::vector<std::uint8_t> byte_values;
    std::string key;
  };

  bool open(Json value, bool bytes) {
    if (open_.size() >= max_depth) {
      error = "nesting deeper than " + std::to_string(max_depth) + " levels";
      return false;
    }
    // Arrays start in byte mode; objects never do.
    open_.push_back({std::move(value), bytes, {}, {}});
    return true;
  }

  bool close() {
    Json value = std::move(open_.back().value);
    open_.pop_back();
    return add(std::move(value));
  }

  bool add(Json value) {
    if (open_.empty()) {
      root = std::move(value);
      return true;
    }
    Frame& parent = open_.back();
    if (parent.value.is_object()) {
      // The key was set by key() just before; a repeated key keeps its last value.
      parent.value[parent.key] = std::move(value);
      return true;
    }
    if (parent.bytes) {
      // Not a byte array after all: turn the bytes seen so far into ordinary elements.
      parent.bytes = false;
      for (std::uint8_t byte : parent.byte_values) parent.value.push_back(byte);
      parent.byte_values.clear();
    }
    parent.value.push_back(std::move(value));
    return true;
  }

  std::vector<Frame> open_;
};

}  // namespace

util::Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  ByteArraySax sax;
  // A depth refusal and a syntax error both leave their text in sax.error.
  if (!Json::sax_parse(text, &sax) || !sax.error.empty()) {
    return util::error("Invalid message: " +
                       (sax.error.empty() ? std::string("parse error") : sax.error));
  }
  if (!sax.root.is_object()) return util::error("Invalid message: not an object");
  const auto name = sax.root.find("cmd");
  if (name == sax.root.end() || !name->is_string())
    return util::error("Invalid message: no command name");
  BridgeMessage message{name->get<std::string>(), Json::object()};
  // Without "args" the empty object stays; present "args" are taken whatever their type.
  if (const auto args = sax.root.find("args"); args != sax.root.end()) {
    message.args = std::move(*args);
  }
  return message;
}

}  // namespace shell
