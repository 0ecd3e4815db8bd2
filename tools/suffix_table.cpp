// Build-time tool: turns the public suffix list into the compact table that the page scripts use to
// find a host's registrable domain.
//
//   suffix_table LIST.dat OUT.txt
//
// The table has one line per top-level label that has longer rules, sorted:
//   TLD:RULE,RULE,...
// where each RULE is a rule of the list without its final ".TLD" ("co" for co.uk, "*" for *.ck,
// "!www" for !www.ck). Rules that are a bare top-level label are left out: the list's default rule
// makes every top-level label a public suffix anyway. Internationalised labels are written in
// their ASCII (Punycode) form, as URL parsers report host names.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& message) {
  std::cerr << "suffix_table: " << message << "\n";
  std::exit(1);
}

std::vector<uint32_t> decode_utf8(const std::string& text) {
  std::vector<uint32_t> code_points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xe ? 3 : 4;
    if (i + length > text.size()) die("bad UTF-8 in " + text);
    uint32_t code_point = length == 1 ? lead : lead & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    }
    code_points.push_back(code_point);
    i += length;
  }
  return code_points;
}

// RFC 3492 with its parameters for IDNA.
std::string punycode(const std::vector<uint32_t>& input) {
  constexpr uint32_t base = 36, t_min = 1, t_max = 26, skew = 38, damp = 700;
  const auto digit = [](uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  const auto adapt = [](uint32_t delta, uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    uint32_t k = 0;
    for (; delta > ((base - t_min) * t_max) / 2; k += base) delta /= base - t_min;
    return k + (base - t_min + 1) * delta / (delta + skew);
  };
  std::string output;
  for (uint32_t c : input) {
    if (c < 0x80) output += static_cast<char>(c);
  }
  const uint32_t basic = static_cast<uint32_t>(output.size());
  if (basic > 0) output += '-';
  uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < input.size()) {
    uint32_t next = UINT32_MAX;
    for (uint32_t c : input) {
      if (c >= n && c < next) next = c;
    }
    delta += (next - n) * (handled + 1);
    n = next;
    for (uint32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = base;; k += base) {
        const uint32_t t = k <= bias ? t_min : k >= bias + t_max ? t_max : k - bias;
        if (q < t) break;
        output += digit(t + (q - t) % (base - t));
        q = (q - t) / (base - t);
      }
      output += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

std::string ascii_label(const std::string& label) {
  const std::vector<uint32_t> code_points = decode_utf8(label);
  for (uint32_t c : code_points) {
    if (c >= 0x80) return "xn--" + punycode(code_points);
  }
  return label;
}

std::string ascii_rule(const std::string& rule) {
  std::string result;
  std::istringstream labels(rule);
  std::string label;
  while (std::getline(labels, label, '.')) {
    if (!result.empty()) result += '.';
    result += ascii_label(label);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) die("usage: suffix_table LIST.dat OUT.txt");
  std::ifstream in(argv[1]);
  if (!in) die(std::string("cannot read ") + argv[1]);
  std::map<std::string, std::set<std::string>> rules_by_tld;
  std::string line;
  while (std::getline(in, line)) {
    // A rule is the line up to its first white space; "//" starts a comment line.
    const std::string rule = line.substr(0, line.find_first_of(" \t\r"));
    if (rule.empty() || rule.starts_with("//")) continue;
    const std::string ascii = ascii_rule(rule);
    const size_t last_dot = ascii.rfind('.');
    if (last_dot == std::string::npos) continue;
    rules_by_tld[ascii.substr(last_dot + 1)].insert(ascii.substr(0, last_dot));
  }
  if (rules_by_tld.empty()) die(std::string("no rules in ") + argv[1]);
  std::ostringstream table;
  for (const auto& [tld, rules] : rules_by_tld) {
    table << tld << ':';
    bool first = true;
    for (const std::string& rule : rules) {
      table << (first ? "" : ",") << rule;
      first = false;
    }
    table << '\n';
  }
  std::filesystem::create_directories(std::filesystem::path(argv[2]).parent_path());
  std::ofstream out(argv[2], std::ios::binary);
  if (!(out << table.str())) die(std::string("cannot write ") + argv[2]);
  return 0;
}
