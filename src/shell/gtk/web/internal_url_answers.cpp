#include "shell/gtk/web/internal_url_answers.h"

#include <string_view>

namespace shell::gtk {

namespace {

// The page script's side of this is in page-scripts/page_events/internal_urls.js.
constexpr std::string_view question = "selo-internal-url:";

struct Answers {
  std::shared_ptr<const UrlPattern> pattern;
};

// "internal" or "external" as the pattern says; empty where it does not decide (no pattern, an
// address longer than it takes), and the page's domain rule decides.
const char* answer(const UrlPattern* pattern, std::string_view address) {
  if (pattern == nullptr) return "";
  const auto matched = pattern->matches(address);
  if (!matched) return "";
  return *matched ? "internal" : "external";
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  const std::string_view message = webkit_script_dialog_get_message(dialog);
  if (!message.starts_with(question)) return FALSE;
  const auto& answers = *static_cast<Answers*>(data);
  webkit_script_dialog_prompt_set_text(
      dialog, answer(answers.pattern.get(), message.substr(question.size())));
  return TRUE;
}

}  // namespace

void answer_internal_url_questions(WebKitWebView* view, std::shared_ptr<const UrlPattern> pattern) {
  g_signal_connect_data(
      view, "script-dialog", G_CALLBACK(on_script_dialog), new Answers{std::move(pattern)},
      [](gpointer data, GClosure*) { delete static_cast<Answers*>(data); }, GConnectFlags{});
}

}  // namespace shell::gtk
