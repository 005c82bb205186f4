#pragma once

#include "core/dispatcher.h"

namespace tindral {

// `is_default_markdown_handler` and `set_default_markdown_handler`, over the freedesktop
// default-application settings (mimeapps.list) through GIO.
void register_md_handler_service(Dispatcher& dispatcher);

}  // namespace tindral
