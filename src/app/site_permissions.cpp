/*
 * Keeps the person's answers to site permission requests in memory and in a JSON file, and turns
 * them into verdicts. load() reads the file once on a worker; until then decide() blocks every
 * request and forget() removes only a file it could read. Answers taken through the policy's
 * callbacks count in memory at once and reach disk through save() on a runtime worker. They are
 * written only when the file was read without error, so a thing at the path that could not be read
 * is left alone. stored_ guards the shared state, and writing_ serializes writes.
 */
#include "app/site_permissions.h"

#include <iostream>
#include <optional>
#include <system_error>

#include "app/site_pages.h"
#include "shell/url.h"
#include "util/atomic_file.h"
#include "util/small_file.h"

namespace app {

namespace {

using shell::PermissionKind;
using shell::PermissionVerdict;

// Answers for every kind of a few dozen origins fit in a few KiB.
constexpr std::size_t max_site_permissions_file_bytes = 1 << 20;

bool is_site_origin(std::string_view origin, std::string_view start_url) {
  const auto page = shell::parse_url(origin);
  const auto start = shell::parse_url(start_url);
  if (!page || !start || page->host.empty()) return false;
  // Unlike is_site_page, an origin with the start address's own scheme also passes, e.g. http when
  // the start address is http.
  if (page->scheme != "https" && page->scheme != start->scheme) return false;
  return registrable_domain(page->host) == registrable_domain(start->host);
}

}  // namespace

PermissionVerdict decide_permission(const shell::PermissionRequest& request,
                                    std::string_view start_url, const PermissionAnswers& answers) {
  // An empty request must be caught here, since with zero kinds all_allowed would stay true and
  // give Allow.
  if (request.kinds.empty() || !is_site_origin(request.origin, start_url)) {
    return PermissionVerdict::Block;
  }
  const auto found = answers.find(request.origin);
  bool all_allowed = true;
  // With camera allowed and microphone unanswered, a request for both gives Ask. If microphone was
  // blocked, it gives Block whatever the order of kinds, because a block returns at once.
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
    : file_(std::move(dir) / site_permissions_file_name), start_url_(std::move(start_url)) {}

void SitePermissions::load() {
  // An error here means the path could not be read. A read that succeeds without text
  // (text.value() empty) still counts as Read, with no answers.
  auto text = util::read_small_file(file_, max_site_permissions_file_bytes);
  if (!text) {
    std::cerr << "[Selo] Site permissions not read, asking again and leaving the file as it is: "
              << text.error() << std::endl;
  }
  // Parsing happens before taking the guard, so decide() is not held up by it.
  PermissionAnswers read =
      text && text.value() ? parse_permission_answers(*text.value()) : PermissionAnswers{};
  stored_.with([&](Stored& stored) {
    // If forget() ran first it set Read and removed the file, so these answers, read before the
    // removal, must not bring the forgotten answers back.
    if (stored.file != FileState::NotRead) return;
    stored.answers = std::move(read);
    stored.file = text ? FileState::Read : FileState::Unreadable;
  });
}

PermissionVerdict SitePermissions::decide(const shell::PermissionRequest& request) {
  return stored_.with([&](const Stored& stored) {
    if (stored.file == FileState::NotRead) return PermissionVerdict::Block;
    return decide_permission(request, start_url_, stored.answers);
  });
}

util::Status SitePermissions::remember(const shell::PermissionRequest& request, bool allowed) {
  // A refused record is not an error: nothing is written, and success is returned.
  if (!record(request, allowed)) return {};
  return save();
}

bool SitePermissions::record(const shell::PermissionRequest& request, bool allowed) {
  // Answers for origins that are not the site's are never asked for, so never stored.
  if (!is_site_origin(request.origin, start_url_)) return false;
  return stored_.with([&](Stored& stored) {
    for (const PermissionKind kind : request.kinds) stored.answers[request.origin][kind] = allowed;
    // Answers are kept in memory in every state, but only Read lets save() write them.
    return stored.file == FileState::Read;
  });
}

util::Status SitePermissions::save() {
  // The lock covers both taking the text and writing it, so saves cannot interleave, and whichever
  // saves last writes the latest state.
  std::lock_guard lock(writing_);
  // Nothing to keep once forgotten: a write queued before that must not bring the file back.
  const auto text = stored_.with([](const Stored& stored) -> std::optional<std::string> {
    if (stored.file != FileState::Read || stored.answers.empty()) return std::nullopt;
    return format_permission_answers(stored.answers);
  });
  if (!text) return {};
  std::error_code failed;
  std::filesystem::create_directories(file_.parent_path(), failed);
  // A failure to create the data directory is returned with the system's message, and the file is
  // not written.
  if (failed) return util::error(failed.message());
  return util::replace_file(file_, *text);
}

util::Status SitePermissions::forget() {
  return stored_.with([&](Stored& stored) -> util::Status {
    stored.answers.clear();
    if (stored.file == FileState::Unreadable) return {};
    // Before load() has looked, only a file it could read is taken for the answers' file;
    // anything else at the path is left for load() to report.
    std::error_code failed;
    // If is_regular_file fails it returns false, and file_size gives its error value, which
    // exceeds the limit, so either failure leaves the path alone.
    if (stored.file == FileState::NotRead &&
        (!std::filesystem::is_regular_file(file_, failed) ||
         std::filesystem::file_size(file_, failed) > max_site_permissions_file_bytes)) {
      return {};
    }
    // Marking Read makes later answers savable and stops a later load() from replacing the cleared
    // state.
    stored.file = FileState::Read;
    // Removing a file that is not there is not an error, so forgetting twice succeeds.
    std::filesystem::remove(file_, failed);
    if (failed) return util::error("Failed to forget site permissions: " + failed.message());
    return {};
  });
}

std::shared_ptr<const shell::PermissionPolicy> SitePermissions::policy(shell::Runtime& runtime) {
  // shared_from_this requires this object to already be owned by a shared_ptr. The runtime is
  // captured by reference and must outlive the policy.
  auto self = shared_from_this();
  return std::make_shared<const shell::PermissionPolicy>(shell::PermissionPolicy{
      [self](const shell::PermissionRequest& request) { return self->decide(request); },
      [self, &runtime](const shell::PermissionRequest& request, bool allowed) {
        if (!self->record(request, allowed)) return;
        // The answer already counts in memory; only the disk write waits for a worker, and its
        // failure is only reported.
        runtime.spawn([self] {
          if (auto saved = self->save(); !saved)
            std::cerr << "[Selo] Failed to store site permission: " << saved.error() << std::endl;
        });
      }});
}

void forget_site_permissions(shell::App& app) {
  auto permissions = app.state<SitePermissions>();
  if (!permissions) return;
  if (auto forgotten = permissions->forget(); !forgotten)
    std::cerr << forgotten.error() << std::endl;
}

}  // namespace app
