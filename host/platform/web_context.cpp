/*
 * Builds the WebKit context with website data, cache and a SQLite cookie store under the host's
 * folders, and answers the application scheme from an AssetServer. A request whose host equals
 * kAppHost has its path unescaped and passed to serve, and any other host gets a 404. finish turns
 * each HttpResponse into a WebKit response made of a memory stream, a status and headers.
 */
#include "platform/web_context.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "core/app_config.h"

namespace tindral {
namespace {

void finish(WebKitURISchemeRequest* request, HttpResponse response) {
  // The body moves to the heap, and GBytes frees it through the lambda. The stream can then read
  // it after response is gone, without copying.
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  // The memory input stream keeps its own reference to the bytes, so this one can go.
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(answer.get(), response.status, nullptr);
  webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
  // With explicit headers WebKit reads the type from them, not from the call above.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* server = static_cast<const AssetServer*>(data);
  // A URI that fails to parse or has no host is treated as foreign and answered with the 404.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const bool own_host = uri != nullptr && g_uri_get_host(uri) != nullptr &&
                        std::string(g_uri_get_host(uri)) == kAppHost;
  if (uri != nullptr) g_uri_unref(uri);
  if (!own_host) {
    finish(request, {404, "text/plain", "not found", {}});
    return;
  }
  GCharPtr path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
  // A path that cannot be unescaped is served as "/".
  finish(request, server->serve(path ? path.get() : "/"));
}

}  // namespace

GObjectPtr<WebKitWebContext> create_web_context(const HostPaths& paths, const AssetServer& server) {
  // The vault and the sign-in cookies live here: other users of the machine may not read them.
  // Should this fail, WebKit still makes what it needs.
  (void)make_private_folder(paths.app_data);
  const std::string data_dir = (paths.app_data / "webview").string();
  const std::string cache_dir = (paths.cache / "webview").string();
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data.get()));

  const std::string cookies = (paths.app_data / "webview" / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(data.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), on_scheme_request,
                                         const_cast<AssetServer*>(&server), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  // Secure and CORS-enabled registration lets pages served from the scheme count as a secure
  // origin and make cross-origin requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return context;
}

}  // namespace tindral
