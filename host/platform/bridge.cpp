/*
 * Connects page scripts to the host. install_bridge injects a script carrying the page label and
 * the process token, and routes replied messages to on_message. on_message checks the page's
 * address and the token, then passes the parsed message to the shared dispatcher. The dispatcher
 * answers through a shared PendingReply, so the reply stays valid however long the answer takes,
 * and it still settles with an error if the callback is dropped unanswered. ask_page_to_leave and
 * deliver_event run scripts only in pages of the application's origin.
 */
#include "platform/bridge.h"

#include <memory>

#include "core/app_config.h"
#include "core/bridge_scripts.h"
#include "platform/gobject_ptr.h"

namespace tindral {
namespace {

// Answers one script message exactly once, from any later point on the main thread.
class PendingReply {
 public:
  // Takes its own references to the reply and the JS context, so it can outlive the signal handler
  // that made it.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // A reply destroyed unanswered, such as when the dispatcher drops its callback, still settles
  // the page's call with an error.
  ~PendingReply() {
    if (!answered_) webkit_script_message_reply_return_error_message(reply_, "no answer");
    webkit_script_message_reply_unref(reply_);
  }

  void answer(const Result<Json>& result) {
    if (answered_) return;
    answered_ = true;
    if (!result) {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
      return;
    }
    // Serialized compactly, with invalid UTF-8 replaced instead of throwing, then parsed back into
    // a value of the page's own JS context.
    const std::string text = result.value().dump(-1, ' ', false, Json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_from_json(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto* page = static_cast<const BridgePage*>(data);
  GCharPtr text(jsc_value_to_json(value, 0));
  // Missing or unparseable JSON becomes a discarded value instead of an exception, and
  // accept_bridge_message judges it like any other.
  Json message = Json::parse(text ? text.get() : "null", nullptr, false);
  const char* uri = page->view != nullptr ? webkit_web_view_get_uri(page->view) : nullptr;
  // A view that is gone counts as an empty address.
  if (!accept_bridge_message(uri != nullptr ? uri : "", message, page->shared->token)) {
    webkit_script_message_reply_return_error_message(reply, "forbidden origin");
    return TRUE;
  }
  // Shared, so each copy of the dispatcher's callback holds it alive; the last copy's release
  // sends "no answer" if nothing replied.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // Messages that arrive before set_dispatcher get an error at once instead of waiting.
  if (page->shared->dispatcher == nullptr) {
    pending->answer(Error{"host not ready"});
    return TRUE;
  }
  page->shared->dispatcher->dispatch(message, page->label,
                                     [pending](Result<Json> r) { pending->answer(r); });
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, BridgePage* page) {
  // Injected into the top frame only, at document start, so the bridge exists before page scripts
  // run and iframes get none.
  const std::string script = page_script(page->label, page->shared->token);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);

  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + handler;
  // The signal detail limits this handler to messages sent to kBridgeHandler.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), page);
}

void ask_page_to_leave(WebKitWebView* view, std::function<void()> done) {
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !is_app_origin(uri)) {
    done();
    return;
  }
  const std::string_view script = leave_script();
  // The callback lives on the heap until the async call completes; the trampoline takes ownership
  // back and runs it whether the call succeeded or failed.
  auto pending = std::make_unique<std::function<void()>>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> answered(static_cast<std::function<void()>*>(data));
        GErrorOut error;  // a page that failed or went away counts as answered
        GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, error.out()));
        (*answered)();
      },
      pending.release());
}

void deliver_event(WebKitWebView* view, const std::string& event, const Json& payload) {
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !is_app_origin(uri)) return;
  const std::string script = event_script(event, payload);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace tindral
