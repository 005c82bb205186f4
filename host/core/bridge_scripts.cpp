/*
 * Builds the JavaScript injected into application pages and checks the messages that come back.
 * page_script fills the bridge token, window label and leave event name into a fixed template as
 * JSON literals. The page then stamps that token onto every posted message, and
 * accept_bridge_message checks origin and token before removing it. event_script and leave_script
 * are how the host reaches back into a running page.
 */
#include "core/bridge_scripts.h"

#include <sys/random.h>

#include <array>
#include <cstdio>

#include "core/app_config.h"

namespace tindral {
namespace {

// Compact output; invalid UTF-8 is replaced rather than throwing, and non-ASCII characters stay
// unescaped.
std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The wrapper copies each message with Object.assign before adding the token, so the page's own
// object is not changed. allSettled lets leave() answer true even when some of the waited work
// rejects. Links pass only for http, https, mailto or tel, and go out through the wrapped
// postMessage, so they carry the token too.
constexpr std::string_view kPageScript = R"JS((() => {
  if (location.protocol !== "tindral-app:" || location.host !== "app") return;
  const handler = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.tindral;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const token = __TOKEN__;
  Object.defineProperty(handler, "postMessage", {
    value: (message) => post(Object.assign({}, message, { token })),
  });
  // The host calls leave() before it quits or closes the window: the page's listeners hand
  // it the work to finish first, and the answer comes once that has settled.
  const leave = () => {
    const waits = [];
    const detail = { waitUntil: (work) => { waits.push(Promise.resolve(work)); } };
    window.dispatchEvent(new CustomEvent(__LEAVE_EVENT__, { detail }));
    return Promise.allSettled(waits).then(() => true);
  };
  window.__TINDRAL_HOST__ = Object.freeze({ label: __LABEL__, leave });

  // Links meant for another window (target "_blank", or Ctrl or Shift held) open with the
  // system instead of inside the application.
  const external = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link || typeof link.href !== "string") return;
    const blank = link.target === "_blank" && !event.ctrlKey && !event.metaKey && !event.altKey;
    if (!blank && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, location.href); } catch { return; }
    if (!external.includes(url.protocol)) return;
    event.preventDefault();
    handler.postMessage({ cmd: "opener.open_url", args: { url: url.href } }).catch(() => {});
  });
})();
)JS";

void replace(std::string& text, std::string_view marker, const std::string& value) {
  text.replace(text.find(marker), marker.size(), value);
}

}  // namespace

// 16 random bytes become 32 lowercase hex characters; a short read throws.
std::string new_bridge_token() {
  std::array<unsigned char, 16> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("no random bytes for the bridge token");
  }
  std::string token;
  for (const auto b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    token += hex;
  }
  return token;
}

// Each marker occurs once in the template; quotes in the label or token come out escaped, so main
// becomes "main".
std::string page_script(std::string_view label, std::string_view token) {
  std::string script(kPageScript);
  replace(script, "__TOKEN__", json_text(Json(std::string(token))));
  replace(script, "__LABEL__", json_text(Json(std::string(label))));
  replace(script, "__LEAVE_EVENT__", json_text(Json(std::string(kLeaveEventName))));
  return script;
}

std::string_view leave_script() {
  return "const host = window.__TINDRAL_HOST__;\n"
         "return host && typeof host.leave === \"function\" ? await host.leave() : false;";
}

std::string event_script(std::string_view event, const Json& payload) {
  const Json detail{{"event", std::string(event)}, {"payload", payload}};
  return "window.dispatchEvent(new CustomEvent(" + json_text(Json(std::string(kHostEventName))) +
         ", { detail: " + json_text(detail) + " }));";
}

bool accept_bridge_message(std::string_view page_uri, Json& message, std::string_view token) {
  if (!is_app_origin(page_uri) || !message.is_object()) return false;
  const auto it = message.find("token");
  if (it == message.end() || !it->is_string() || it->get<std::string>() != token) return false;
  message.erase(it);
  return true;
}

}  // namespace tindral
