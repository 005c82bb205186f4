// tindral-server: the notes service and the sign-in service it trusts.
#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "accounts.h"
#include "address_policy.h"
#include "auth_api.h"
#include "blob_store.h"
#include "crypto_util.h"
#include "feedback_api.h"
#include "http_app.h"
#include "http_server.h"
#include "notes_api.h"
#include "options.h"
#include "remote_fetch.h"
#include "sqlite_store.h"
#include "tokens.h"
#include "uploads_api.h"

namespace fs = std::filesystem;
using namespace tindral;

namespace {

// One clock, shared by reference with everything built from the Environment.
const SystemClock kClock;

// The store and the accounts are owned through unique_ptr. When the Environment is moved into and
// out of the optional, their addresses stay put, and so does the *store that accounts is built
// from. Members are destroyed in reverse order, so accounts goes before store.
struct Environment {
  const Clock& clock = kClock;
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<Accounts> accounts;
};

// An existing directory is accepted. A path that exists but is not a directory fails.
bool prepare_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    std::cerr << "tindral-server: cannot create " << dir << "\n";
    return false;
  }
  return true;
}

std::optional<Environment> open_environment(const Command& cmd) {
  const fs::path data(cmd.data_dir);
  if (!prepare_dir(data)) return std::nullopt;
  ::chmod(data.c_str(), 0700);
  auto secret = load_or_create_secret((data / "token-secret").string());
  if (!secret) {
    std::cerr << "tindral-server: " << secret.error() << "\n";
    return std::nullopt;
  }
  Environment env;
  try {
    // SqliteStore reports an open failure by throwing; the message is printed and startup stops.
    env.store = std::make_unique<SqliteStore>(
        (data / "tindral.db").string(), StoreLimits{static_cast<int64_t>(cmd.serve.quota_bytes)});
  } catch (const std::exception& e) {
    std::cerr << "tindral-server: " << e.what() << "\n";
    return std::nullopt;
  }
  AccountSettings settings;
  // The options are in seconds and the settings in milliseconds: 3600 becomes 3600000.
  settings.token_ttl_ms = cmd.serve.token_ttl_seconds * 1000;
  settings.ticket_ttl_ms = cmd.serve.ticket_ttl_seconds * 1000;
  env.accounts = std::make_unique<Accounts>(*env.store, env.clock, TokenSigner(*secret), settings);
  return env;
}

int add_user(Environment& env, const Command& cmd) {
  std::string password = cmd.password;
  // A password of "-" is read as one line from standard input, so it need not appear in the
  // argument list.
  if (password == "-" && !std::getline(std::cin, password)) {
    std::cerr << "tindral-server: no password on standard input\n";
    return 1;
  }
  auto user = env.accounts->sign_up(cmd.email, password, cmd.full_name);
  if (!user) {
    std::cerr << "tindral-server: " << user.error().message << "\n";
    return 1;
  }
  // On success the new user's id is the only output on stdout.
  std::cout << user->id << "\n";
  return 0;
}

int print_token(Environment& env, const Command& cmd) {
  // An email that fails to normalize is treated like one with no account.
  const auto email = normalize_email(cmd.email);
  const auto user = email ? env.store->find_user_by_email(*email) : std::nullopt;
  if (!user) {
    std::cerr << "tindral-server: no account for " << cmd.email << "\n";
    return 1;
  }
  std::cout << env.accounts->issue_token(*user).token << "\n";
  return 0;
}

int serve(Environment& env, const Command& cmd) {
  const ServeOptions& o = cmd.serve;
  const fs::path blob_dir = fs::path(cmd.data_dir) / "blobs";
  if (!prepare_dir(blob_dir)) return 1;

  // SIGINT and SIGTERM are taken by one thread that stops the server.
  sigset_t stop_signals;
  // The mask is set before any other thread starts; threads started later inherit it. SIGINT and
  // SIGTERM then stay pending for sigwait instead of ending the process.
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  // The routes are set up before the listener exists; they need only the bound address.
  std::optional<HttpApp> app;
  HttpServerSettings server_settings;
  server_settings.body_limit = [&app](std::string_view path) { return app->body_limit(path); };
  HttpServer server([&app](HttpRequest& request) { return app->handle(request); }, server_settings);
  // Binding comes first because port 0 only becomes a real port here, and the public URL is built
  // from it.
  const auto port = server.bind(o.listen_host, o.listen_port);
  if (!port) {
    std::cerr << "tindral-server: cannot listen on " << o.listen_host << ":" << o.listen_port
              << "\n";
    return 1;
  }
  const bool v6 = o.listen_host.find(':') != std::string::npos;
  const std::string origin =
      "http://" + (v6 ? "[" + o.listen_host + "]" : o.listen_host) + ":" + std::to_string(*port);
  const std::string public_url = o.public_url.value_or(origin);

  BlobStore blobs(blob_dir.string());
  AuthApi auth(*env.accounts);
  NotesApi notes(*env.store, env.clock);
  FetchLimits fetch_limits;
  // Remote image fetches are capped at the smaller of the fetch default and the upload limit.
  fetch_limits.max_bytes = std::min(fetch_limits.max_bytes, o.max_upload_bytes);
  UploadsApi uploads(blobs, env.clock, public_url, [fetch_limits](std::string_view url) {
    return fetch_image(url, fetch_limits, is_public_address);
  });
  FeedbackApi feedback(*env.store, env.clock, public_url);
  HttpSettings settings{o.auth_host,
                        o.allowed_origins,
                        o.max_body_bytes,
                        o.max_upload_bytes,
                        o.web_root,
                        o.updates_dir,
                        ProxySettings{o.trusted_proxies, public_url.starts_with("https://")}};
  app.emplace(Services{*env.accounts, auth, notes, uploads, feedback, blobs}, settings);

  // Returns after one of the blocked signals arrives, then stops the server.
  std::thread stopper([&server, stop_signals] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
  });
  std::cout << "tindral-server listening on " << origin << std::endl;
  server.run();
  // A stop for another reason leaves the signal thread waiting; wake it.
  pthread_kill(stopper.native_handle(), SIGTERM);
  // Joined before server goes out of scope, since the thread holds a reference to it.
  stopper.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped; only the arguments are parsed.
  auto cmd = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!cmd) {
    std::cerr << "tindral-server: " << cmd.error() << "\n" << usage();
    // Exit code 2 means bad usage; runtime failures below return 1.
    return 2;
  }
  if (cmd->kind == CommandKind::kHelp) {
    std::cout << usage();
    return 0;
  }
  // Both libraries are initialised once, before any thread exists.
  if (!crypto_init() || curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::cerr << "tindral-server: cannot initialise the crypto and network libraries\n";
    return 1;
  }
  auto env = open_environment(*cmd);
  if (!env) return 1;
  switch (cmd->kind) {
    case CommandKind::kUserAdd:
      return add_user(*env, *cmd);
    case CommandKind::kToken:
      return print_token(*env, *cmd);
    // Every kind not handled above, the serve command among them, starts the server.
    default:
      return serve(*env, *cmd);
  }
}
