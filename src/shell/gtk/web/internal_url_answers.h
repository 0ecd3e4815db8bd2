#pragma once
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/url_pattern.h"

namespace shell::gtk {

// Answers the page scripts' question whether the configured pattern claims an address for the
// window (page-scripts/page_events/internal_urls.js). The question comes as a prompt dialog, which
// the page waits for: a link click is still being dispatched when the page must know whether to
// cancel it, and the answer comes from RE2 here, in time linear in the address, rather than from a
// backtracking engine in the page. Every view answers, with or without a pattern, so that the
// question never shows as a dialog.
void answer_internal_url_questions(WebKitWebView* view, std::shared_ptr<const UrlPattern> pattern);

}  // namespace shell::gtk
