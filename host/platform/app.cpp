#include "platform/app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/asset_server.h"
#include "core/host.h"
#include "core/updater.h"
#include "platform/app_menu.h"
#include "platform/automation.h"
#include "platform/capture_panel.h"
#include "platform/gtk_shell.h"
#include "platform/md_handler.h"
#include "platform/shortcut.h"
#include "platform/single_instance.h"
#include "platform/tray.h"
#include "platform/web_context.h"

namespace tindral {

AssetTable app_assets();

namespace {

constexpr const char* kAutomationFlag = "--automation";

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "tindral: %s\n", message.c_str());
  std::exit(1);
}

bool env_flag(const char* name) {
  const char* value = g_getenv(name);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// Everything that lives while this process is the running instance.
struct App {
  App(HostPaths p, bool automation_on, AssetServer assets)
      : paths(std::move(p)), automation(automation_on), server(assets) {}

  HostPaths paths;
  bool automation;
  AssetServer server;
  GtkApplication* gtk = nullptr;
  GObjectPtr<WebKitWebContext> context;
  std::unique_ptr<GtkShell> shell;
  std::unique_ptr<Host> host;
  std::unique_ptr<AppMenu> menu;
  std::unique_ptr<GtkCapturePanel> panel;
  std::unique_ptr<CaptureShortcut> shortcut;
  std::unique_ptr<CaptureTray> tray;
  bool launched = false;  // the first activation (this process's own launch) was handled

  // A launch of the application: our own first, later ones handed over by other processes.
  void launch(const std::vector<std::string>& uris) {
    if (!host) return;
    host->open(uris);
    if (launched) host->second_launch();
    launched = true;
  }
};

// After the windows: the panel's shortcut and tray icon. Only the shortcut may fail without
// ending start-up.
void install_desktop_features(App& app) {
  hide_capture_menu_bar(*app.shell);
  app.panel = std::make_unique<GtkCapturePanel>(*app.shell);
  if (auto shortcut = CaptureShortcut::bind(*app.panel); shortcut) {
    app.shortcut = std::move(shortcut).value();
  } else {
    g_warning("%s%s", std::string(kShortcutFailure).c_str(), shortcut.error().c_str());
  }
  auto tray = CaptureTray::create(*app.panel, app.paths.cache / "tray");
  if (!tray) fatal("failed to create the tray icon: " + tray.error());
  app.tray = std::move(tray).value();
}

void on_startup(GApplication*, gpointer data) {
  auto* app = static_cast<App*>(data);
  app->context = create_web_context(app->paths, app->server);
  app->shell = std::make_unique<GtkShell>(app->gtk, app->context.get(), app->automation);
  app->host = std::make_unique<Host>(*app->shell, app->paths);
  app->shell->set_dispatcher(&app->host->dispatcher());
  if (app->automation) {
    allow_automation(app->context.get(), [app] { return app->shell->view("main"); });
  }
  register_md_handler_service(app->host->dispatcher());
  register_updater_service(app->host->dispatcher(), *app->shell, updater_settings(process_env()));
  app->menu = install_app_menu(app->gtk, *app->shell);
  // The capture panel is only ever hidden, so the process runs on when "main" is closed.
  if (const Status started = app->host->start(); !started) fatal(started.error());
  install_desktop_features(*app);
}

// The end of the session, or a request to stop (SIGTERM, SIGINT, SIGHUP): the pages finish their
// pending work first, as on Quit.
gboolean on_stop_signal(gpointer data) {
  auto* app = static_cast<App*>(data);
  if (app->shell) app->shell->exit(0);
  return G_SOURCE_CONTINUE;
}

void on_query_end(GtkApplication* gtk, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (!app->shell) return;
  const guint cookie =
      gtk_application_inhibit(gtk, nullptr, GTK_APPLICATION_INHIBIT_LOGOUT, "Saving your notes");
  app->shell->finish_pages(std::nullopt, [gtk, cookie] {
    if (cookie != 0) gtk_application_uninhibit(gtk, cookie);
  });
}

void on_activate(GApplication*, gpointer data) { static_cast<App*>(data)->launch({}); }

void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
  std::vector<std::string> uris;
  for (gint i = 0; i < count; ++i) {
    GCharPtr uri(g_file_get_uri(files[i]));
    if (uri) uris.emplace_back(uri.get());
  }
  static_cast<App*>(data)->launch(uris);
}

// The launch's arguments as URIs, as GApplication would hand them to the running instance.
std::vector<std::string> argument_uris(int argc, char** argv) {
  std::vector<std::string> uris;
  for (int i = 1; i < argc; ++i) {
    GObjectPtr<GFile> file(g_file_new_for_commandline_arg(argv[i]));
    GCharPtr uri(g_file_get_uri(file.get()));
    if (uri) uris.emplace_back(uri.get());
  }
  return uris;
}

std::vector<pid_t> child_pids() {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == ::getpid()) {
      children.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
  }
  return children;
}

// Waits for the helper processes (web, network) to end, so that none is left behind as a
// zombie of the new program image; stragglers are killed after a grace period.
void reap_children() {
  constexpr int kGraceMs = 3000;
  constexpr int kStepMs = 50;
  for (int waited = 0;; waited += kStepMs) {
    const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
    if (pid > 0) continue;
    if (pid < 0) return;  // no children left
    if (waited >= kGraceMs) {
      for (const pid_t child : child_pids()) ::kill(child, SIGKILL);
      while (::waitpid(-1, nullptr, 0) > 0) {
      }
      return;
    }
    g_usleep(kStepMs * 1000);
  }
}

// Starts `program` in place of this process. It is the path the program was started from, not
// /proc/self/exe: after an update that link still leads to the replaced (deleted) file.
[[noreturn]] void relaunch(const std::filesystem::path& program) {
  reap_children();
  char* const args[] = {const_cast<char*>("tindral"), nullptr};
  ::execv(program.empty() ? "/proc/self/exe" : program.c_str(), args);
  fatal(std::string("relaunch failed: ") + std::strerror(errno));
}

}  // namespace

int run(int argc, char** argv) {
  // Our own flag is taken out before GApplication reads the arguments.
  bool automation = env_flag("TINDRAL_AUTOMATION");
  std::vector<char*> args(argv, argv + argc);
  std::erase_if(args,
                [](const char* a) { return a != nullptr && std::strcmp(a, kAutomationFlag) == 0; });
  automation = automation || static_cast<int>(args.size()) != argc;
  args.push_back(nullptr);
  const int arg_count = static_cast<int>(args.size()) - 1;

  std::error_code no_link;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", no_link);
  g_set_prgname("tindral");
  g_set_application_name(std::string(kProductName).c_str());
  const std::string account_home = g_get_home_dir();
  App app(host_paths(process_env(), account_home), automation,
          AssetServer(app_assets(), env_flag("TINDRAL_BARE_PAGE")));

  GObjectPtr<GtkApplication> gtk(
      gtk_application_new(std::string(kIdentifier).c_str(), G_APPLICATION_HANDLES_OPEN));
  app.gtk = gtk.get();
  g_signal_connect(gtk.get(), "startup", G_CALLBACK(on_startup), &app);
  g_signal_connect(gtk.get(), "activate", G_CALLBACK(on_activate), &app);
  g_signal_connect(gtk.get(), "open", G_CALLBACK(on_open), &app);
  g_object_set(gtk.get(), "register-session", TRUE, nullptr);
  g_signal_connect(gtk.get(), "query-end", G_CALLBACK(on_query_end), &app);

  GErrorOut error;
  if (!g_application_register(G_APPLICATION(gtk.get()), nullptr, error.out())) {
    fatal(std::string("cannot start: ") + error.message());
  }
  // Without a session bus GApplication cannot see another instance: use the socket instead.
  std::unique_ptr<InstanceSocket> instance;
  if (!g_application_get_is_remote(G_APPLICATION(gtk.get())) &&
      g_application_get_dbus_connection(G_APPLICATION(gtk.get())) == nullptr) {
    const std::string name = InstanceSocket::name_for(app.paths.app_data.string());
    instance = InstanceSocket::listen(
        name, [&app](const std::vector<std::string>& uris) { app.launch(uris); });
    if (!instance) {
      if (const Status sent = InstanceSocket::forward(name, argument_uris(arg_count, args.data()));
          !sent) {
        fatal(sent.error());
      }
      return 0;
    }
  }

  std::vector<guint> stop_signals;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    stop_signals.push_back(g_unix_signal_add(signal, on_stop_signal, &app));
  }
  const int status = g_application_run(G_APPLICATION(gtk.get()), arg_count, args.data());
  for (const guint source : stop_signals) g_source_remove(source);
  const bool restart = app.shell && app.shell->relaunch_requested();
  const int code = app.shell && app.shell->exit_code() ? *app.shell->exit_code() : status;
  app.tray.reset();
  app.shortcut.reset();
  app.panel.reset();
  app.host.reset();
  app.shell.reset();
  app.context.reset();
  instance.reset();
  if (restart) relaunch(program);
  return code;
}

}  // namespace tindral
