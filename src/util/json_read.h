#pragma once
// Strict reading of JSON records: fields by exact key, required fields, defaults for optional ones,
// keys that name no field ignored, wrong types refused with a description of the mismatch.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace util {

using Json = nlohmann::json;

// What the readers throw; the loaders turn it into an error text at their boundary.
class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses one JSON document, nothing but white space after it. An object that names a key twice is
// refused. Throws JsonReadError with the parser's description.
Json parse_strict(std::string_view text);

// "invalid type: string \"x\", expected a boolean"
std::string describe_mismatch(const Json& value, std::string_view expected);

// Views a JSON object as a record; throws JsonReadError when the value is not an object.
class RecordReader {
 public:
  RecordReader(const Json& value, std::string_view record_name);

  bool has(std::string_view key) const;
  const Json* find(std::string_view key) const;

  bool boolean(std::string_view key) const;
  std::string text(std::string_view key) const;
  double number(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  // Absent and null both give nothing.
  std::optional<std::string> optional_text(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  const Json& object(std::string_view key) const;
  const Json& list(std::string_view key) const;

  // Absent gives the fallback; a present value must have the field's type.
  template <class T>
  T or_default(std::string_view key, T fallback,
               T (RecordReader::*read)(std::string_view) const) const {
    return find(key) != nullptr ? (this->*read)(key) : fallback;
  }

 private:
  const Json& require(std::string_view key) const;
  const Json& object_;
};

// Value readers shared by the record reader and by callers that read a lone value.
bool read_bool(const Json& value);
std::string read_text(const Json& value);
double read_number(const Json& value);
std::uint32_t read_u32(const Json& value);
std::vector<std::uint8_t> read_bytes(const Json& value);

}  // namespace util
