/*
 * Hands URIs, files and folders to the desktop's default applications without blocking. Each
 * public call runs its done callback once, either at once on an early failure or from a GIO
 * completion. The callback is moved to the heap for the async call and taken back into a
 * unique_ptr by the completion handler. Revealing an item first calls the FileManager1 service on
 * the session bus, and falls back to opening the parent folder when there is no bus or the call
 * fails.
 */
#include "platform/opener.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "platform/gobject_ptr.h"

namespace tindral {
namespace {

using Done = std::function<void(Status)>;

std::string file_uri(const std::string& path) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  // g_filename_to_uri fails on a relative path, and the empty string it leaves here is how
  // launch_default_for_path detects that.
  return uri ? uri.get() : "";
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back the heap Done made in launch_default_for_uri, so it is freed after this single
  // call.
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GErrorOut error;
  if (g_app_info_launch_default_for_uri_finish(result, error.out())) {
    (*done)(ok_status());
  } else {
    (*done)(Error{std::string("cannot open: ") + error.message()});
  }
}

struct RevealRequest {
  std::string path;
  Done done;
};

void on_revealed(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GErrorOut error;
  // Any failure leaves reply null, such as the 5000 ms timeout, no owner of the name, or an error
  // reply. The item's parent folder is then opened instead.
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out());
  if (reply != nullptr) {
    g_variant_unref(reply);
    request->done(ok_status());
    return;
  }
  // No file manager on the bus: open the folder that holds the item.
  launch_default_for_path(std::filesystem::path(request->path).parent_path().string(),
                          std::move(request->done));
}

}  // namespace

void launch_default_for_uri(const std::string& uri, Done done) {
  GObjectPtr<GdkAppLaunchContext> context(
      gdk_display_get_app_launch_context(gdk_display_get_default()));
  g_app_info_launch_default_for_uri_async(uri.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr,
                                          on_launched, new Done(std::move(done)));
}

void launch_default_for_path(const std::string& path, Done done) {
  const std::string uri = file_uri(path);
  if (uri.empty()) {
    done(Error{"cannot open: " + path});
    return;
  }
  launch_default_for_uri(uri, std::move(done));
}

void reveal_in_file_manager(const std::string& path, Done done) {
  GErrorOut error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) {
    launch_default_for_path(std::filesystem::path(path).parent_path().string(), std::move(done));
    return;
  }
  const std::string uri = file_uri(path);
  // ShowItems takes an array of URIs and a startup id. The array is null-terminated for the ^as
  // format, and the empty string sends no startup id.
  const char* uris[] = {uri.c_str(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_revealed, new RevealRequest{path, std::move(done)});
}

}  // namespace tindral
