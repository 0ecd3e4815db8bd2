/*
 * Gathers what a web view would send with a request. The user agent and certificate policy are
 * read at once from the view's settings and website data manager, while the cookies for the URL
 * come asynchronously from the cookie manager. read_http_session fills a heap SessionRead and
 * passes its ownership through the asynchronous call's user data. on_cookies takes it back,
 * converts each SoupCookie to an HttpCookie, and calls `done` exactly once, with an error if the
 * fetch failed.
 */
#include "shell/gtk/web/web_session.h"

#include <libsoup/soup.h>

#include <memory>
#include <utility>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

struct CookieListDeleter {
  void operator()(GList* cookies) const {
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  }
};
using CookieList = std::unique_ptr<GList, CookieListDeleter>;

// A missing or empty path becomes "/". A domain of ".example.org" gives include_subdomains true,
// while "example.org" gives false.
HttpCookie http_cookie(SoupCookie* cookie) {
  HttpCookie converted;
  converted.domain = soup_cookie_get_domain(cookie);
  // A domain cookie is stored with a leading dot; a host cookie with the bare host.
  converted.include_subdomains = converted.domain.starts_with('.');
  const char* path = soup_cookie_get_path(cookie);
  converted.path = path != nullptr && *path != '\0' ? path : "/";
  converted.secure = soup_cookie_get_secure(cookie);
  converted.http_only = soup_cookie_get_http_only(cookie);
  // A session cookie has no expiry, so `expires` keeps its default value.
  if (GDateTime* expires = soup_cookie_get_expires(cookie)) {
    converted.expires = g_date_time_to_unix(expires);
  }
  converted.name = soup_cookie_get_name(cookie);
  converted.value = soup_cookie_get_value(cookie);
  return converted;
}

struct SessionRead {
  HttpSession session;
  std::function<void(util::Result<HttpSession>)> done;
};

void on_cookies(GObject* manager, GAsyncResult* result, gpointer data) {
  // Takes back the SessionRead released at the call below, so it is freed on both the error return
  // and the success return.
  std::unique_ptr<SessionRead> read(static_cast<SessionRead*>(data));
  ErrorSlot error;
  CookieList cookies(webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager),
                                                              result, error.out()));
  if (error) return read->done(util::error("cookies: " + error.message()));
  for (GList* item = cookies.get(); item != nullptr; item = item->next) {
    read->session.cookies.push_back(http_cookie(static_cast<SoupCookie*>(item->data)));
  }
  read->done(std::move(read->session));
}

}  // namespace

void read_http_session(WebKitWebView* view, const std::optional<std::string>& proxy_url,
                       const std::string& url,
                       std::function<void(util::Result<HttpSession>)> done) {
  WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(view);
  auto read = std::make_unique<SessionRead>();
  read->done = std::move(done);
  read->session.user_agent = webkit_settings_get_user_agent(webkit_web_view_get_settings(view));
  read->session.proxy_url = proxy_url;
  // Only the ignore policy turns verification off; any other policy leaves verify_tls true.
  read->session.verify_tls =
      webkit_website_data_manager_get_tls_errors_policy(data) != WEBKIT_TLS_ERRORS_POLICY_IGNORE;
  // From here on, the released SessionRead is owned by on_cookies.
  webkit_cookie_manager_get_cookies(webkit_website_data_manager_get_cookie_manager(data),
                                    url.c_str(), nullptr, on_cookies, read.release());
}

}  // namespace shell::gtk
