/*
 * Decides which URLs may leave the program and strips local-file attachments from mailto: URLs
 * before handoff. check_external_url rejects control characters, then relies on parse_url for the
 * scheme and host and adds its own checks. without_mail_attachments splits the query into fields
 * and drops those whose name decodes to an attachment.
 */
#include "shell/external_url.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "shell/url.h"

namespace shell {

namespace {

constexpr std::array opened_schemes = {"http", "https", "mailto", "tel"};

util::Status refuse(std::string_view reason) {
  return util::error("URL not opened outside the application: " + std::string(reason));
}

// Gives -1 for any character that is not a hex digit, which makes field_name keep the '%' as a
// literal character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%XX" escapes decoded, letters lowered, blanks around taken off; decoded again until nothing
// changes, so that a name escaped twice is still seen for what a lenient client may make of it.
std::string field_name(std::string_view name) {
  std::string text(name);
  // Repeats until a pass changes nothing. For example "%2561ttach" becomes "%61ttach", then
  // "attach", and the third pass is unchanged.
  for (std::string decoded;; text = std::move(decoded)) {
    decoded.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Only decodes when two characters follow the '%', so a trailing "%4" is kept as written.
      const int high = i + 2 < text.size() && text[i] == '%' ? hex_value(text[i + 1]) : -1;
      const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
      if (low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        decoded += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      }
    }
    if (decoded == text) break;
  }
  // Trims after decoding, so an escaped blank such as "%20attach" still counts as "attach".
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool names_an_attachment(std::string_view field) {
  // The name is the part before '='; a field without '=' is checked whole.
  const std::string name = field_name(field.substr(0, field.find('=')));
  return name == "attach" || name == "attachment";
}

bool starts_with_mailto(std::string_view url) {
  constexpr std::string_view scheme = "mailto:";
  return url.size() >= scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

util::Status check_external_url(std::string_view url) {
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return refuse("it contains spaces or control characters");
  }
  const auto parsed = parse_url(url);
  if (!parsed) return refuse("it is not an absolute URL");
  const std::string& scheme = parsed->scheme;
  if (std::find(opened_schemes.begin(), opened_schemes.end(), scheme) == opened_schemes.end()) {
    return refuse("the scheme " + scheme + " is not one of http, https, mailto, tel");
  }
  // The text after "scheme:", for example "//host/path" for a web address.
  const std::string_view rest = url.substr(scheme.size() + 1);
  if (scheme == "http" || scheme == "https") {
    if (!rest.starts_with("//")) return refuse("a web address needs a host");
    // The authority runs from after "//" to the first '/', '?' or '#', or to the end. For example
    // "//a.b:8/x" gives "a.b:8".
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (authority.find('@') != std::string_view::npos) {
      return refuse("it carries a user name or password");
    }
    if (authority.empty() || authority.front() == ':' || parsed->host.empty()) {
      return refuse("a web address needs a host");
    }
  } else if (rest.empty()) {
    return refuse("it names no recipient");
  }
  return {};
}

std::string without_mail_attachments(std::string_view url) {
  const auto query = url.find('?');
  if (!starts_with_mailto(url) || query == std::string_view::npos) return std::string(url);
  // Fields are split at "&" as the standard says, and also at ";" and a further "?", which some
  // clients take for separators too; the kept ones stay as written, with their separators.
  std::string kept;
  std::size_t start = query + 1;
  // The first kept field always gets '?'. Each later one keeps the separator that came before it
  // in the input. For example "mailto:a@b?attach=x&subject=y" becomes "mailto:a@b?subject=y".
  char separator = '?';
  for (;;) {
    const auto end = url.find_first_of("&;?", start);
    const std::string_view field = url.substr(start, end - start);
    // Empty fields, as between "&&", are dropped with their separator.
    if (!field.empty() && !names_an_attachment(field)) {
      kept += kept.empty() ? '?' : separator;
      kept += field;
    }
    if (end == std::string_view::npos) break;
    separator = url[end];
    start = end + 1;
  }
  return std::string(url.substr(0, query)) + kept;
}

}  // namespace shell
