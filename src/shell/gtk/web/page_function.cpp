/*
 * Calls a JavaScript function body in a web view, passing each named argument as a string in a
 * GVariant dictionary. No cancellable or callback is given, so the result is never collected.
 */
#include "shell/gtk/web/page_function.h"

#include <string>

#include "util/utf8.h"

namespace shell::gtk {

void call_page_function(WebKitWebView* view, std::string_view body,
                        const std::vector<PageArgument>& arguments) {
  GVariantBuilder dictionary;
  g_variant_builder_init(&dictionary, G_VARIANT_TYPE_VARDICT);
  // Every argument reaches the page as a string, whatever its value held.
  for (const PageArgument& argument : arguments) {
    // A GVariant string must be valid UTF-8.
    g_variant_builder_add(&dictionary, "{sv}", argument.name.c_str(),
                          g_variant_new_string(util::utf8_lossy(argument.value).c_str()));
  }
  // The call sinks the floating dictionary.
  webkit_web_view_call_async_javascript_function(
      view, body.data(), static_cast<gssize>(body.size()), g_variant_builder_end(&dictionary),
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
