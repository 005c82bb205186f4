#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/gobject_ptr.h"

namespace tindral {

// Single instance without a session bus: a per-user abstract unix socket. The first process
// binds the name and listens; a later one connects, hands over its URIs and ends. The kernel
// drops the name with the process, so a killed instance leaves nothing stale behind.
class InstanceSocket {
 public:
  using LaunchHandler = std::function<void(const std::vector<std::string>& uris)>;

  // The socket name for this user and application data folder.
  static std::string name_for(const std::string& app_data);

  // Becomes the primary instance. Null when another process already holds the name.
  static std::unique_ptr<InstanceSocket> listen(const std::string& name, LaunchHandler on_launch);

  // Hands a launch over to the primary instance.
  static Status forward(const std::string& name, const std::vector<std::string>& uris);

  ~InstanceSocket();

 private:
  explicit InstanceSocket(LaunchHandler on_launch) : on_launch_(std::move(on_launch)) {}
  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                              gpointer self);

  LaunchHandler on_launch_;
  GObjectPtr<GSocketService> service_;
};

}  // namespace tindral
