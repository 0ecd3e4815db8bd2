/*
 * Wraps nlohmann::json with readers that check a value's type before taking it and throw
 * JsonReadError, worded "invalid type: X, expected Y", "invalid value: …" or "missing field …".
 * parse_strict refuses repeated keys through the parser callback. RecordReader keeps only a
 * reference to one object, so it must not outlive that Json, and sends each typed field through
 * require and the free read_* functions.
 */
#include "util/json_read.h"

#include <cmath>
#include <limits>
#include <set>

namespace util {

namespace {

std::string strip_prefix(const std::string& what) {
  // nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is the text.
  const auto end = what.find("] ");
  // A message from elsewhere, or one without "] ", is passed on whole.
  return what.starts_with("[json.exception.") && end != std::string::npos ? what.substr(end + 2)
                                                                          : what;
}

// Uses the library's own number printing, so the value reads as it would in JSON text.
std::string number_text(double value) {
  Json number = value;
  return number.dump();
}

}  // namespace

Json parse_strict(std::string_view text) {
  // One set of keys per open object, so that a key given twice at the same level is refused.
  std::vector<std::set<std::string>> open_objects;
  // Called for every parse event; on a key event `parsed` holds the key as a string.
  auto track_keys = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        // A key event only comes between its object's start and end, so back() has a set here.
        if (!open_objects.back().insert(parsed.get<std::string>()).second) {
          throw JsonReadError("duplicate field `" + parsed.get<std::string>() + "`");
        }
        break;
      case Json::parse_event_t::array_start:
      case Json::parse_event_t::array_end:
      case Json::parse_event_t::value:
        break;
    }
    // Returning true keeps each parsed value in the result.
    return true;
  };
  try {
    // Malformed text or anything but white space after the document throws Json::exception; the
    // JsonReadError from the callback is not one, so it passes the catch unchanged.
    return Json::parse(text, track_keys);
  } catch (const Json::exception& failure) {
    throw JsonReadError(strip_prefix(failure.what()));
  }
}

// For example, 7 where "a string" is expected gives "invalid type: integer `7`, expected a
// string".
std::string describe_mismatch(const Json& value, std::string_view expected) {
  std::string found;
  switch (value.type()) {
    case Json::value_t::null:
      found = "null";
      break;
    case Json::value_t::boolean:
      found = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
      break;
    case Json::value_t::number_integer:
      found = "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
      break;
    case Json::value_t::number_unsigned:
      found = "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
      break;
    case Json::value_t::number_float:
      found = "floating point `" + number_text(value.get<double>()) + "`";
      break;
    case Json::value_t::string:
      found = "string " + value.dump();
      break;
    case Json::value_t::array:
    case Json::value_t::binary:
      // Binary values count as sequences, matching read_bytes, which accepts them.
      found = "sequence";
      break;
    case Json::value_t::object:
      found = "map";
      break;
    case Json::value_t::discarded:
      found = "nothing";
      break;
  }
  return "invalid type: " + found + ", expected " + std::string(expected);
}

bool read_bool(const Json& value) {
  if (!value.is_boolean()) throw JsonReadError(describe_mismatch(value, "a boolean"));
  return value.get<bool>();
}

std::string read_text(const Json& value) {
  if (!value.is_string()) throw JsonReadError(describe_mismatch(value, "a string"));
  return value.get<std::string>();
}

double read_number(const Json& value) {
  // Any number passes, integers included; a large 64-bit integer may lose precision as a double.
  if (!value.is_number()) throw JsonReadError(describe_mismatch(value, "f64"));
  return value.get<double>();
}

// The parser stores non-negative integers as unsigned and negative ones as signed, so -1 reaches
// the signed branch and gives "invalid value: integer `-1`, expected u32"; floats get an invalid
// type text.
std::uint32_t read_u32(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // 4294967296 is refused as an invalid value, not an invalid type.
    if (number > std::numeric_limits<std::uint32_t>::max()) {
      throw JsonReadError("invalid value: integer `" + std::to_string(number) + "`, expected u32");
    }
    return static_cast<std::uint32_t>(number);
  }
  if (value.is_number_integer()) {
    throw JsonReadError("invalid value: integer `" + std::to_string(value.get<std::int64_t>()) +
                        "`, expected u32");
  }
  throw JsonReadError(describe_mismatch(value, "u32"));
}

std::vector<std::uint8_t> read_bytes(const Json& value) {
  // Binary values come only from values built in code, never from parsed text.
  if (value.is_binary()) return value.get_binary();
  if (!value.is_array()) throw JsonReadError(describe_mismatch(value, "a sequence"));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const Json& element : value) {
    // Elements must be unsigned integers up to 255: 256 fails in the third branch, -3 in the
    // second, a float or string in the last.
    if (element.is_number_unsigned() && element.get<std::uint64_t>() <= 255) {
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
    } else if (element.is_number_integer()) {
      throw JsonReadError("invalid value: integer `" + std::to_string(element.get<std::int64_t>()) +
                          "`, expected u8");
    } else if (element.is_number_unsigned()) {
      throw JsonReadError("invalid value: integer `" +
                          std::to_string(element.get<std::uint64_t>()) + "`, expected u8");
    } else {
      throw JsonReadError(describe_mismatch(element, "u8"));
    }
  }
  return bytes;
}

// The record name appears only in the error, as in "expected struct Settings".
RecordReader::RecordReader(const Json& value, std::string_view record_name) : object_(value) {
  if (!value.is_object()) {
    throw JsonReadError(describe_mismatch(value, "struct " + std::string(record_name)));
  }
}

// A null value counts as absent here, whereas find and require treat it as present.
bool RecordReader::has(std::string_view key) const {
  const Json* value = find(key);
  return value != nullptr && !value->is_null();
}

const Json* RecordReader::find(std::string_view key) const {
  const auto at = object_.find(key);
  return at == object_.end() ? nullptr : &*at;
}

// Only absence fails here; a null value is handed on and then fails the reader's type check.
const Json& RecordReader::require(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) throw JsonReadError("missing field `" + std::string(key) + "`");
  return *value;
}

bool RecordReader::boolean(std::string_view key) const { return read_bool(require(key)); }
std::string RecordReader::text(std::string_view key) const { return read_text(require(key)); }
double RecordReader::number(std::string_view key) const { return read_number(require(key)); }
std::uint32_t RecordReader::u32(std::string_view key) const { return read_u32(require(key)); }
std::vector<std::uint8_t> RecordReader::bytes(std::string_view key) const {
  return read_bytes(require(key));
}

std::optional<std::string> RecordReader::optional_text(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  // has() already saw a present, non-null value, so find() cannot return nullptr here.
  return read_text(*find(key));
}

const Json& RecordReader::object(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_object()) throw JsonReadError(describe_mismatch(value, "a map"));
  return value;
}

const Json& RecordReader::list(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_array()) throw JsonReadError(describe_mismatch(value, "a sequence"));
  return value;
}

}  // namespace util
