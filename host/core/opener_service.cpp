/*
 * Registers the opener calls on the dispatcher. URLs reach the shell only for a few schemes, and
 * paths only after the scope check. The shell's Status is then turned into a null or error reply.
 * The handlers keep references to shell and scope, so both must outlive the dispatcher's use of
 * them.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "core/services.h"

namespace tindral {
namespace {

// Only addresses a browser, mail or phone application should receive.
bool openable_url(std::string_view url) {
  constexpr std::array<std::string_view, 4> kSchemes{"http:", "https:", "mailto:", "tel:"};
  // Eight characters cover the longest scheme, mailto:, and shorter URLs are copied whole.
  // Lower-casing lets HTTPS: match too.
  std::string lower(url.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(kSchemes.begin(), kSchemes.end(),
                     [&](std::string_view s) { return lower.starts_with(s); });
}

// The reply is copied into the callback, so it stays usable after the handler has returned.
std::function<void(Status)> answer(Reply reply) {
  return [reply = std::move(reply)](Status status) {
    if (status) {
      reply(Json(nullptr));
    } else {
      reply(Error{status.error()});
    }
  };
}

// Runs `action` on the scope-checked `args.path`, or answers the refusal.
void with_scoped_path(const PathScope& scope, const Call& call, const Reply& reply,
                      const std::function<void(const std::string&)>& action) {
  auto raw = string_arg(call.args, "path");
  if (!raw) {
    reply(Error{raw.error()});
    return;
  }
  auto path = scope.check(raw.value());
  if (!path) {
    reply(Error{path.error()});
    return;
  }
  // The resolved path is passed, not the raw argument, so the shell acts on what was checked.
  action(path.value().string());
}

}  // namespace

void register_opener_service(Dispatcher& dispatcher, Shell& shell, const PathScope& scope) {
  dispatcher.add("opener.open_url", [&shell](const Call& call, const Reply& reply) {
    auto url = string_arg(call.args, "url");
    if (!url) {
      reply(Error{url.error()});
      return;
    }
    if (!openable_url(url.value())) {
      reply(Error{"url not allowed: " + url.value()});
      return;
    }
    shell.open_uri(url.value(), answer(reply));
  });
  dispatcher.add("opener.open_path", [&shell, &scope](const Call& call, const Reply& reply) {
    with_scoped_path(scope, call, reply,
                     [&](const std::string& path) { shell.open_path(path, answer(reply)); });
  });
  dispatcher.add("opener.reveal", [&shell, &scope](const Call& call, const Reply& reply) {
    with_scoped_path(scope, call, reply,
                     [&](const std::string& path) { shell.reveal(path, answer(reply)); });
  });
}

}  // namespace tindral
