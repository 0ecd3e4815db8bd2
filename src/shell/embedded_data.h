#pragma once
// Shapes of the data that the build compiles into the program (see tools/embed.cpp).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace shell {

struct EmbeddedBytes {
  const char* data;
  std::size_t size;

  std::string_view view() const { return {data, size}; }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data), size};
  }
};

// Brotli-compressed text, unpacked on first use (from any thread) and kept for the process's life.
struct EmbeddedText {
  EmbeddedBytes brotli;
  std::size_t original_size;

  std::string_view view() const;
};

// 8-bit RGBA pixels, rows top to bottom, no padding, Brotli-compressed like EmbeddedText.
struct EmbeddedImage {
  int width;
  int height;
  EmbeddedText rgba;
};

// A front-end file, Brotli-compressed, looked up by its absolute path ("/index.html").
struct EmbeddedFile {
  const char* path;
  EmbeddedBytes brotli;
  std::size_t original_size;
};

}  // namespace shell
