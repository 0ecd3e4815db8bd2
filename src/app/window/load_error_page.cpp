#include "app/window/load_error_page.h"

#include <array>
#include <nlohmann/json.hpp>

#include "app/config/embedded_config.h"
#include "util/fatal.h"
#include "util/utf8.h"

namespace app {

namespace {

struct Texts {
  std::string_view headline;
  std::string_view detail;
};

// Indexed by shell::LoadFailure.
constexpr std::array<Texts, 6> english{{
    {"You are offline",
     "This computer is not connected to a network. The page loads again by itself when the network "
     "is back."},
    {"Site not found",
     "The site's address could not be found. Check the network connection, or try again later."},
    {"The site is not answering",
     "The site refused the connection. It may be down for a moment; try again later."},
    {"Connection not secure",
     "The site's certificate is not trusted, so the page was not loaded, to keep your data safe."},
    {"The page could not be loaded", "Something went wrong while loading the page."},
    {"The page stopped", "The page ended unexpectedly. Try again to load it anew."},
}};

constexpr std::array<Texts, 6> chinese{{
    {"网络未连接", "这台电脑没有连接到网络。网络恢复后，页面会自动重新加载。"},
    {"找不到网站", "无法找到该网站的地址。请检查网络连接，或稍后重试。"},
    {"网站没有响应", "网站拒绝了连接，可能暂时无法访问，请稍后重试。"},
    {"连接不安全", "该网站的证书不受信任，为保护你的数据，页面没有加载。"},
    {"页面无法加载", "加载页面时出现了问题。"},
    {"页面已停止", "页面意外终止。请重试以重新加载。"},
}};

// Puts `text` in place of the one `marker` of the template.
void fill(std::string& page, std::string_view marker, std::string_view text) {
  const auto at = page.find(marker);
  if (at == std::string::npos) util::fatal("Broken load-error page", std::string(marker));
  page.replace(at, marker.size(), text);
}

}  // namespace

std::string load_error_page(shell::LoadFailure failure, std::string_view address,
                            PageLanguage language) {
  const bool in_chinese = language == PageLanguage::Chinese;
  const Texts& texts = (in_chinese ? chinese : english)[static_cast<std::size_t>(failure)];
  const nlohmann::json data = {
      {"lang", in_chinese ? "zh-CN" : "en"},
      {"headline", texts.headline},
      {"detail", texts.detail},
      {"addressLabel", in_chinese ? "地址：" : "Address:"},
      {"address", util::utf8_lossy(address)},
      {"retry", in_chinese ? "重试" : "Try again"},
  };
  // Inside a script element, "</script>" in the address would end it: "<" only ever appears in
  // JSON strings, where its escape reads the same.
  std::string json;
  for (char c : data.dump()) {
    if (c == '<') {
      json += "\\u003c";
    } else {
      json += c;
    }
  }
  std::string page(embedded::load_error_html.view());
  // The script first: the address may hold the other marker's text, the script never does.
  fill(page, "@script", embedded::load_error_js.view());
  fill(page, "@failure", json);
  return page;
}

}  // namespace app
