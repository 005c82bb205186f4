#pragma once

// The command `clerk_fetch`: the interface's requests to the sign-in front end, performed by
// the host's cookie-keeping proxy off the main thread.

#include "core/app_paths.h"
#include "core/dispatcher.h"
#include "net/clerk_proxy.h"

namespace tindral {

// The proxy's settings for this host: the cookie file "clerk-cookies.json" in the application
// data folder; the sign-in origin from $TINDRAL_AUTH_ORIGIN, else the build's
// (TINDRAL_AUTH_ORIGIN, "http://auth.localhost:8787" by default); the application origin.
ClerkSettings clerk_settings(const HostPaths& paths, const EnvLookup& env);

// Builds the proxy and registers `clerk_fetch`. Each call runs on a worker thread; its answer
// is delivered through the GLib main context of the thread that dispatched it (the main
// thread). Fails with "failed to build Clerk proxy HTTP client" or "invalid sign-in origin".
Status register_clerk_service(Dispatcher& dispatcher, ClerkSettings settings);

}  // namespace tindral
