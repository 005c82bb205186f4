#pragma once

#include <string>
#include <vector>

#include "core/app_paths.h"
#include "core/deep_links.h"
#include "core/dispatcher.h"
#include "core/path_scope.h"
#include "core/shell.h"

namespace tindral {

// The platform-independent host: its services in start-up order, its windows and what a
// launch does. The platform layer owns the event loop and calls in here.
class Host {
 public:
  // Registers the services: process, dialogs, file system, opener, deep links, then the
  // built-in ones (window, events, paths, application information). Single instance is the
  // platform's, claimed before this object exists.
  Host(Shell& shell, HostPaths paths);

  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The event loop is ready: the main window, then the setup step (the sign-in proxy behind
  // `clerk_fetch`, the hidden capture panel).
  // A failure names what could not be built; start-up must end with it.
  Status start();

  // A request to open URLs (a cold start with arguments or a later launch): the links among
  // them become the current set and are announced to every window.
  void open(const std::vector<std::string>& uris);

  // The application was launched again: bring "main" forward, ignoring failures.
  void second_launch();

  const Dispatcher& dispatcher() const { return dispatcher_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  const HostPaths& paths() const { return paths_; }

 private:
  Shell& shell_;
  HostPaths paths_;
  PathScope scope_;
  DeepLinks links_;
  Dispatcher dispatcher_;
};

}  // namespace tindral
