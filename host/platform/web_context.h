#pragma once

#include <webkit2/webkit2.h>

#include "core/app_paths.h"
#include "core/asset_server.h"
#include "platform/gobject_ptr.h"

namespace tindral {

// The one web context of the process: persistent website data under the application data
// folder (made private to the user first), and the application's scheme answered by `server` (which
// must outlive it).
GObjectPtr<WebKitWebContext> create_web_context(const HostPaths& paths, const AssetServer& server);

}  // namespace tindral
