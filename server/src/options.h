// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace tindral {

struct ServeOptions {
  std::string listen_host = "127.0.0.1";
  int listen_port = 8787;
  std::optional<std::string> public_url;  // default: http://<listen host>:<bound port>
  std::string auth_host = "auth.localhost";
  std::optional<std::string> web_root;
  std::optional<std::string> updates_dir;
  std::vector<std::string> allowed_origins;  // default: kDefaultOrigins
  std::vector<std::string> trusted_proxies;  // peers whose X-Forwarded-* headers count
  size_t max_body_bytes = 8 * 1024 * 1024;
  size_t max_upload_bytes = 32 * 1024 * 1024;
  size_t quota_bytes = size_t{1} << 30;  // all of one user's notes together
  int64_t token_ttl_seconds = 60;
  int64_t ticket_ttl_seconds = 300;
};

enum class CommandKind { kServe, kUserAdd, kToken, kHelp };

struct Command {
  CommandKind kind = CommandKind::kServe;
  std::string data_dir;
  ServeOptions serve;
  std::string email;
  std::string password;  // "-" reads it from standard input
  std::string full_name;
};

inline const std::vector<std::string> kDefaultOrigins = {
    "tindral-app://app", "http://127.0.0.1:8787", "http://localhost:8787"};

Result<Command, std::string> parse_command_line(const std::vector<std::string>& args);

std::string usage();

}  // namespace tindral
