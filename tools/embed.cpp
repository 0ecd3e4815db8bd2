// Build-time tool: turns files into a C++ translation unit of constant byte arrays.
//
//   embed OUT.cpp NAMESPACE [--file-table] ENTRY...
//   ENTRY is KIND:SYMBOL:PATH[:KEY] with KIND one of
//     text   the file's bytes unchanged
//     icons  a PNG scaled to each of the sizes KEY lists ("16,32,48"), as Brotli-compressed RGBA
//            pixels (width and height emitted too)
//     brotli the file's bytes compressed with Brotli; KEY is the name the program looks it up by
//     script a JavaScript text, stored ASCII-only: every other character is written as a \u
//            escape, because the engine holds and reads a script with a single character beyond
//            Latin-1 as UTF-16, the whole of it. An optional KEY lists NAME=PATH pairs separated
//            by commas, and the file at PATH replaces the placeholder '@embedded:NAME' as a
//            JavaScript string literal, so that style sheets and tables stay files of their own
//     joined a script as above, made of the modules that the list at PATH names, one a line
//            relative to the list's folder, joined in the list's order (blank lines and lines
//            starting with # skipped): one script for the engine to read, files of their own
//            to edit
//
// Each text, script or joined entry becomes `extern const EmbeddedBytes SYMBOL;` (an EmbeddedText
// with --compress-text), each icons entry a span of EmbeddedImage, each brotli entry one row of
// the table `embedded_files`, which --file-table emits even when it is empty. Bytes are written as
// octal escapes in string literals, which compilers read much faster than brace lists of numbers.
#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& message) {
  std::cerr << "embed: " << message << "\n";
  std::exit(1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void write_literal(std::ostream& out, const std::string& bytes) {
  out << "\"";
  size_t column = 0;
  for (unsigned char c : bytes) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\%03o", c);
    out << escaped;
    if (++column == 64) {
      out << "\"\n\"";
      column = 0;
    }
  }
  out << "\"";
}

struct Rgba {
  int width;
  int height;
  std::string pixels;
};

// Decodes the PNG, scaled to size x size.
Rgba decode_png(const std::string& path, int size) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) die("cannot decode " + path + ": " + (error ? error->message : "unknown"));
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_HYPER);
  g_object_unref(pixbuf);
  if (!scaled) die("cannot scale " + path);
  pixbuf = scaled;
  if (!gdk_pixbuf_get_has_alpha(pixbuf)) {
    GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    g_object_unref(pixbuf);
    pixbuf = with_alpha;
  }
  Rgba image{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
  for (int row = 0; row < image.height; ++row) {
    image.pixels.append(reinterpret_cast<const char*>(data + row * stride),
                        static_cast<size_t>(image.width) * 4);
  }
  g_object_unref(pixbuf);
  return image;
}

std::string brotli(const std::string& input) {
  size_t size = BrotliEncoderMaxCompressedSize(input.size());
  std::string output(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             input.size(), reinterpret_cast<const uint8_t*>(input.data()), &size,
                             reinterpret_cast<uint8_t*>(output.data()))) {
    die("brotli compression failed");
  }
  output.resize(size);
  return output;
}

// A JavaScript \uXXXX escape of one UTF-16 code unit.
void append_unicode_escape(std::string& out, unsigned unit) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", unit);
  out += escaped;
}

std::string js_string_literal(const std::string& text) {
  std::string literal = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c == '\n') {
      literal += "\\n";
    } else if (c < 0x20) {
      append_unicode_escape(literal, c);
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + "\"";
}

// A \u escape is read as the character it stands for in string, template and regular expression
// literals and in identifiers; in comments it changes nothing.
std::string ascii_only_script(const std::string& text, const std::string& path) {
  glong units = 0;
  GError* error = nullptr;
  const std::unique_ptr<gunichar2, decltype(&g_free)> utf16(
      g_utf8_to_utf16(text.data(), static_cast<glong>(text.size()), nullptr, &units, &error),
      g_free);
  if (!utf16) {
    const std::string message = error->message;
    g_error_free(error);
    die(path + " is not UTF-8: " + message);
  }
  std::string ascii;
  ascii.reserve(text.size());
  for (glong i = 0; i < units; ++i) {
    const gunichar2 unit = utf16.get()[i];
    if (unit < 0x80) {
      ascii += static_cast<char>(unit);
    } else {
      append_unicode_escape(ascii, unit);
    }
  }
  return ascii;
}

std::vector<std::string> split(const std::string& text, char separator, size_t max_parts) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < max_parts) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string joined_modules(const std::string& list_path) {
  const std::filesystem::path folder = std::filesystem::path(list_path).parent_path();
  std::istringstream list(read_file(list_path));
  std::string joined;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::string module = read_file((folder / line).string());
    if (!module.empty() && module.back() != '\n') module += '\n';
    joined += module;
  }
  if (joined.empty()) die(list_path + " names no module");
  return joined;
}

void splice_files(std::string& script, const std::string& pairs) {
  for (const std::string& pair : split(pairs, ',', SIZE_MAX)) {
    const auto name_and_path = split(pair, '=', 2);
    if (name_and_path.size() != 2) die("bad splice " + pair);
    const std::string placeholder = "'@embedded:" + name_and_path[0] + "'";
    const size_t at = script.find(placeholder);
    if (at == std::string::npos || script.find(placeholder, at + 1) != std::string::npos) {
      die("the script needs exactly one " + placeholder);
    }
    script.replace(at, placeholder.size(), js_string_literal(read_file(name_and_path[1])));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) die("usage: embed OUT.cpp NAMESPACE ENTRY...");
  std::ostringstream out;
  out << "// Generated at build time. Do not edit.\n#include "
         "\"shell/embedded_data.h\"\n\nnamespace "
      << argv[2] << " {\n\n";
  std::ostringstream files;
  size_t file_count = 0;
  bool with_file_table = false;
  bool compress_text = false;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--file-table") {
      with_file_table = true;
      continue;
    }
    if (std::string(argv[i]) == "--compress-text") {
      compress_text = true;
      continue;
    }
    const auto entry = split(argv[i], ':', 4);
    if (entry.size() < 3) die(std::string("bad entry ") + argv[i]);
    const std::string& kind = entry[0];
    const std::string& symbol = entry[1];
    const std::string& path = entry[2];
    if (kind == "text" || kind == "script" || kind == "joined") {
      std::string bytes = kind == "joined" ? joined_modules(path) : read_file(path);
      if (kind != "text") {
        if (entry.size() == 4) splice_files(bytes, entry[3]);
        bytes = ascii_only_script(bytes, path);
      }
      if (compress_text) {
        const std::string compressed = brotli(bytes);
        out << "extern const shell::EmbeddedText " << symbol << ";\nconst shell::EmbeddedText "
            << symbol << "{{\n";
        write_literal(out, compressed);
        out << ",\n" << compressed.size() << "}, " << bytes.size() << "};\n\n";
        continue;
      }
      out << "extern const shell::EmbeddedBytes " << symbol << ";\nconst shell::EmbeddedBytes "
          << symbol << "{\n";
      write_literal(out, bytes);
      out << ",\n" << bytes.size() << "};\n\n";
    } else if (kind == "icons") {
      if (entry.size() != 4) die("icons entry needs its sizes: " + std::string(argv[i]));
      out << "namespace {\nconst shell::EmbeddedImage " << symbol << "_table[] = {\n";
      for (const std::string& size : split(entry[3], ',', 64)) {
        const Rgba image = decode_png(path, std::stoi(size));
        const std::string compressed = brotli(image.pixels);
        out << "    {" << image.width << ", " << image.height << ", {{\n";
        write_literal(out, compressed);
        out << ",\n" << compressed.size() << "}, " << image.pixels.size() << "}},\n";
      }
      out << "};\n}  // namespace\n\nextern const std::span<const shell::EmbeddedImage> " << symbol
          << ";\nconst std::span<const shell::EmbeddedImage> " << symbol << "{" << symbol
          << "_table};\n\n";
    } else if (kind == "brotli") {
      if (entry.size() != 4) die("brotli entry needs a key: " + std::string(argv[i]));
      const std::string raw = read_file(path);
      const std::string compressed = brotli(raw);
      files << "    {\"" << entry[3] << "\", {\n";
      write_literal(files, compressed);
      files << ",\n" << compressed.size() << "}, " << raw.size() << "},\n";
      ++file_count;
    } else {
      die("unknown kind " + kind);
    }
  }
  if (!with_file_table) {
    // Nothing to add.
  } else if (file_count > 0) {
    out << "extern const std::span<const shell::EmbeddedFile> embedded_files;\n";
    out << "namespace {\nconst shell::EmbeddedFile files_table[] = {\n"
        << files.str() << "};\n}  // namespace\n\n"
        << "const std::span<const shell::EmbeddedFile> embedded_files{files_table};\n\n";
  } else {
    out << "extern const std::span<const shell::EmbeddedFile> embedded_files;\n"
        << "const std::span<const shell::EmbeddedFile> embedded_files{};\n\n";
  }
  out << "}  // namespace " << argv[2] << "\n";

  // Write only when changed so that an unchanged input does not recompile its users.
  const std::string text = out.str();
  std::ifstream previous(argv[1], std::ios::binary);
  if (previous) {
    std::ostringstream old;
    old << previous.rdbuf();
    if (old.str() == text) return 0;
  }
  std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path());
  std::ofstream output(argv[1], std::ios::binary);
  if (!(output << text)) die(std::string("cannot write ") + argv[1]);
  return 0;
}
