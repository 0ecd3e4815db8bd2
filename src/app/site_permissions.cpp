#include "app/site_permissions.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "app/site_pages.h"
#include "shell/url.h"
#include "util/atomic_file.h"

namespace app {

namespace {

using shell::PermissionKind;
using shell::PermissionVerdict;

bool is_site_origin(std::string_view origin, std::string_view start_url) {
  const auto page = shell::parse_url(origin);
  const auto start = shell::parse_url(start_url);
  if (!page || !start || page->host.empty()) return false;
  if (page->scheme != "https" && page->scheme != start->scheme) return false;
  return registrable_domain(page->host) == registrable_domain(start->host);
}

}  // namespace

PermissionVerdict decide_permission(const shell::PermissionRequest& request,
                                    std::string_view start_url, const PermissionAnswers& answers) {
  if (request.kinds.empty() || !is_site_origin(request.origin, start_url)) {
    return PermissionVerdict::Block;
  }
  const auto found = answers.find(request.origin);
  bool all_allowed = true;
  for (const PermissionKind kind : request.kinds) {
    if (found == answers.end() || !found->second.contains(kind)) {
      all_allowed = false;
      continue;
    }
    if (!found->second.at(kind)) return PermissionVerdict::Block;
  }
  return all_allowed ? PermissionVerdict::Allow : PermissionVerdict::Ask;
}

SitePermissions::SitePermissions(std::filesystem::path dir, std::string start_url)
    : file_(std::move(dir) / kSitePermissionsFileName), start_url_(std::move(start_url)) {}

PermissionAnswers& SitePermissions::answers(Stored& stored) const {
  if (!stored.read) {
    std::ifstream in(file_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stored.answers = parse_permission_answers(text);
    stored.read = true;
  }
  return stored.answers;
}

PermissionVerdict SitePermissions::decide(const shell::PermissionRequest& request) {
  return stored_.with(
      [&](Stored& stored) { return decide_permission(request, start_url_, answers(stored)); });
}

util::Status SitePermissions::remember(const shell::PermissionRequest& request, bool allowed) {
  // Answers for origins that are not the site's are never asked for, so never stored.
  if (!is_site_origin(request.origin, start_url_)) return {};
  return stored_.with([&](Stored& stored) {
    PermissionAnswers& all = answers(stored);
    for (const PermissionKind kind : request.kinds) all[request.origin][kind] = allowed;
    std::error_code failed;
    std::filesystem::create_directories(file_.parent_path(), failed);
    if (failed) return util::Status(util::error(failed.message()));
    return util::replace_file(file_, format_permission_answers(all));
  });
}

util::Status SitePermissions::forget() {
  return stored_.with([&](Stored& stored) -> util::Status {
    stored.answers.clear();
    stored.read = true;
    std::error_code failed;
    std::filesystem::remove(file_, failed);
    if (failed) return util::error("Failed to forget site permissions: " + failed.message());
    return {};
  });
}

std::shared_ptr<const shell::PermissionPolicy> SitePermissions::policy() {
  auto self = shared_from_this();
  return std::make_shared<const shell::PermissionPolicy>(shell::PermissionPolicy{
      [self](const shell::PermissionRequest& request) { return self->decide(request); },
      [self](const shell::PermissionRequest& request, bool allowed) {
        if (auto stored = self->remember(request, allowed); !stored)
          std::cerr << "[Selo] Failed to store site permission: " << stored.error() << std::endl;
      }});
}

void forget_site_permissions(shell::App& app) {
  auto permissions = app.state<SitePermissions>();
  if (!permissions) return;
  if (auto forgotten = permissions->forget(); !forgotten)
    std::cerr << forgotten.error() << std::endl;
}

}  // namespace app
