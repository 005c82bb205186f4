/*
 * Backs two dispatcher calls for the Markdown content type. The first asks GIO for the default
 * application of that type and checks its id with is_own_desktop_id. The second loads the desktop
 * entry by id and makes it the default, so any GIO error becomes the call's error message.
 */
#include "platform/md_handler.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>

#include "core/md_handler.h"
#include "platform/gobject_ptr.h"

namespace tindral {
namespace {

const std::string kType(kMarkdownContentType);
const std::string kEntry(kDesktopEntryId);

// Never fails: no handler, or any trouble asking, reads as "not the default".
bool is_default_handler() {
  GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type(kType.c_str(), FALSE));
  if (!handler) return false;
  const char* id = g_app_info_get_id(handler.get());
  return id != nullptr && is_own_desktop_id(id);
}

Status set_default_handler() {
  GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(kEntry.c_str()));
  // A null entry means GIO found no desktop file with this id, so the message names the entry
  // instead of passing on a GIO error.
  if (!entry) return Error{"the desktop entry " + kEntry + " is not installed"};
  GErrorOut error;
  if (!g_app_info_set_as_default_for_type(G_APP_INFO(entry.get()), kType.c_str(), error.out())) {
    return Error{error.message()};
  }
  return ok_status();
}

}  // namespace

void register_md_handler_service(Dispatcher& dispatcher) {
  dispatcher.add_sync("is_default_markdown_handler",
                      [](const Call&) -> Result<Json> { return Json(is_default_handler()); });
  dispatcher.add_sync("set_default_markdown_handler", [](const Call&) -> Result<Json> {
    // A failed Status becomes an Error carrying its message, and success answers with JSON null.
    if (Status set = set_default_handler(); !set) return Error{set.error()};
    return Json(nullptr);
  });
}

}  // namespace tindral
