/*
 * Keeps one running instance per user and data folder over an abstract unix socket. listen binds
 * the name and runs a GSocketService, and its incoming handler reads one JSON message per
 * connection and passes the "uris" strings to on_launch_. forward connects as a client, writes
 * that message and closes. Both ends compare the peer's uid with their own before exchanging data.
 */
#include "platform/single_instance.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace tindral {
namespace {

// Reading stops once the message reaches 1 MiB (1 << 20 bytes), and the last 4096-byte read can
// add up to 4095 more.
constexpr gsize kMaxMessage = 1 << 20;

GObjectPtr<GSocketAddress> address_of(const std::string& name) {
  return GObjectPtr<GSocketAddress>(
      g_unix_socket_address_new_with_type(name.c_str(), -1, G_UNIX_SOCKET_ADDRESS_ABSTRACT));
}

GObjectPtr<GSocket> new_socket() {
  return GObjectPtr<GSocket>(
      g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr));
}

// Abstract socket names carry no file permissions: anyone on the machine may bind or connect.
// Only a peer running as this same user is trusted.
bool same_user(GSocket* socket) {
  GObjectPtr<GCredentials> peer(g_socket_get_credentials(socket, nullptr));
  return peer && g_credentials_get_unix_user(peer.get(), nullptr) == getuid();
}

}  // namespace

std::string InstanceSocket::name_for(const std::string& app_data) {
  GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, app_data.c_str(), -1));
  // The first 16 hex digits of the SHA-256 of the data folder path separate installs. For example,
  // uid 1000 gives "com.tindral.desktop-1000-" followed by those 16 digits.
  return "com.tindral.desktop-" + std::to_string(getuid()) + "-" + std::string(digest.get(), 16);
}

std::unique_ptr<InstanceSocket> InstanceSocket::listen(const std::string& name,
                                                       LaunchHandler on_launch) {
  GObjectPtr<GSocket> socket = new_socket();
  if (!socket) return nullptr;
  auto address = address_of(name);
  // A bind failure usually means another process holds the name, and null tells the caller to
  // forward instead.
  if (!g_socket_bind(socket.get(), address.get(), FALSE, nullptr) ||
      !g_socket_listen(socket.get(), nullptr)) {
    return nullptr;
  }
  std::unique_ptr<InstanceSocket> self(new InstanceSocket(std::move(on_launch)));
  self->service_.reset(g_socket_service_new());
  if (!g_socket_listener_add_socket(G_SOCKET_LISTENER(self->service_.get()), socket.get(), nullptr,
                                    nullptr)) {
    return nullptr;
  }
  g_signal_connect(self->service_.get(), "incoming", G_CALLBACK(on_incoming), self.get());
  g_socket_service_start(self->service_.get());
  return self;
}

InstanceSocket::~InstanceSocket() {
  // Stopping and closing the listener here ends incoming signals, which carry the raw pointer to
  // this object.
  if (service_) {
    g_socket_service_stop(service_.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
  }
}

gboolean InstanceSocket::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                     gpointer data) {
  auto* self = static_cast<InstanceSocket*>(data);
  GSocket* socket = g_socket_connection_get_socket(connection);
  if (!same_user(socket)) return TRUE;
  // The reads below block, so a two-second timeout keeps a silent client from holding the handler.
  g_socket_set_timeout(socket, 2);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  std::string message;
  char buffer[4096];
  while (message.size() < kMaxMessage) {
    const gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
    // Zero means the client closed its end, as forward does after sending. A negative value covers
    // errors and the timeout.
    if (n <= 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  // With exceptions off, malformed text parses to a discarded value that fails is_object, so
  // on_launch_ still runs, with an empty list.
  const auto parsed = nlohmann::json::parse(message, nullptr, false);
  std::vector<std::string> uris;
  if (parsed.is_object() && parsed.contains("uris") && parsed["uris"].is_array()) {
    for (const auto& uri : parsed["uris"]) {
      if (uri.is_string()) uris.push_back(uri.get<std::string>());
    }
  }
  self->on_launch_(uris);
  return TRUE;
}

Status InstanceSocket::forward(const std::string& name, const std::vector<std::string>& uris) {
  GObjectPtr<GSocket> socket = new_socket();
  auto address = address_of(name);
  GErrorOut error;
  if (!socket || !g_socket_connect(socket.get(), address.get(), nullptr, error.out())) {
    return Error{std::string("cannot reach the running instance: ") + error.message()};
  }
  // Checked after connecting, because an abstract name can be held by a process of any user.
  if (!same_user(socket.get())) {
    return Error{"the instance socket " + name + " belongs to another user"};
  }
  const std::string message = nlohmann::json{{"uris", uris}}.dump() + "\n";
  gsize sent = 0;
  while (sent < message.size()) {
    const gssize n =
        g_socket_send(socket.get(), message.data() + sent, message.size() - sent, nullptr, nullptr);
    if (n <= 0) return Error{"cannot reach the running instance"};
    sent += static_cast<gsize>(n);
  }
  g_socket_close(socket.get(), nullptr);
  return ok_status();
}

}  // namespace tindral
