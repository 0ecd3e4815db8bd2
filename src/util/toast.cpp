#include "util/toast.h"

#include <string>

#include "util/main_window_label.h"
#include "util/utf8.h"

namespace util {

namespace {

// The message as the body of a double-quoted script string. Only escapes that JSON shares are used,
// so the literal reads the same to any JSON parser. "<" is escaped so that "</script>" never
// appears, and U+2028/U+2029 because older engines end a string at them.
std::string quoted(std::string_view message) {
  const std::string text = utf8_lossy(message);
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
      out += rest[2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += text[i];
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == '<') {
      constexpr std::string_view hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    } else {
      out += text[i];
    }
  }
  out += '"';
  return out;
}

}  // namespace

namespace {

// A page that is gone or not ready simply shows no toast; the download goes on regardless.
void evaluate_in_main_window(shell::App& app, std::string script) {
  if (const auto window = app.window(main_window_label))
    (void)window->evaluate_script(std::move(script));
}

}  // namespace

void show_toast(shell::App& app, std::string_view message) {
  evaluate_in_main_window(app, "seloToast(" + quoted(message) + ");");
}

void show_progress_toast(shell::App& app, std::string_view key, std::string_view message) {
  evaluate_in_main_window(app, "seloToastProgress(" + quoted(key) + ", " + quoted(message) + ");");
}

void end_progress_toast(shell::App& app, std::string_view key) {
  evaluate_in_main_window(app, "seloToastProgress(" + quoted(key) + ", null);");
}

void offer_show_in_folder(shell::App& app, std::string_view label, std::string_view token) {
  evaluate_in_main_window(app, "seloToastAction(" + quoted(label) + ", " + quoted(token) + ");");
}

}  // namespace util
