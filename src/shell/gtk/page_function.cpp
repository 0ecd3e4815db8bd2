/*
 * Packs the arguments into an a{sv} dictionary of strings and doubles, then hands it with the body
 * to WebKit's asynchronous function call and ignores the result.
 */
#include "shell/gtk/page_function.h"

#include <string>

#include "util/utf8.h"

namespace shell::gtk {

namespace {

// A GVariant string must be valid UTF-8.
GVariant* value_of(const PageArgument& argument) {
  // Text that is not valid UTF-8 is repaired by `utf8_lossy` rather than refused.
  if (const auto* text = std::get_if<std::string>(&argument.value))
    return g_variant_new_string(util::utf8_lossy(*text).c_str());
  return g_variant_new_double(std::get<double>(argument.value));
}

}  // namespace

void call_page_function(WebKitWebView* view, std::string_view body,
                        const std::vector<PageArgument>& arguments, const char* world) {
  // The body is passed with its length, so it need not end in a NUL. With no cancellable and no
  // callback, nothing waits for or reads the result.
  GVariantBuilder dictionary;
  g_variant_builder_init(&dictionary, G_VARIANT_TYPE_VARDICT);
  // Each value is floating and is sunk by the builder.
  for (const PageArgument& argument : arguments)
    g_variant_builder_add(&dictionary, "{sv}", argument.name.c_str(), value_of(argument));
  // The call sinks the floating dictionary.
  webkit_web_view_call_async_javascript_function(
      view, body.data(), static_cast<gssize>(body.size()), g_variant_builder_end(&dictionary),
      world, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
