/*
 * Turns the process arguments into a Command: each argument starting with "--" takes the next
 * argument as its value and fills a ServeOptions or Command field, while every other argument is
 * collected as a word. After the loop the default origins are filled in, --data is required, and
 * the words choose the command. Numbers go through parse_number, which needs the whole text to be
 * a number within bounds, and --listen goes through parse_listen. The first bad option or value
 * ends parsing with a Failure message.
 */
#include "options.h"

#include <charconv>

namespace tindral {

namespace {

// from_chars takes no leading spaces or plus sign, and the end check refuses trailing text:
// "8787x" stops at "x" and fails. For an unsigned T a leading minus sign is refused as well.
template <class T>
std::optional<T> parse_number(const std::string& text, T min, T max) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// "HOST:PORT", "[IPv6]:PORT".
bool parse_listen(const std::string& text, ServeOptions& out) {
  std::string host;
  std::string port;
  // Brackets let an IPv6 host contain colons: in "[::1]:0" the "]:" is found at 4, giving host
  // "::1" and port "0".
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find("]:");
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // Without brackets the last colon splits, so "h:99999" gives port 99999, which is out of
    // range, and "8787" has no colon at all.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Port 0 is accepted; the range is the full 16-bit one. An empty host, as in ":8787", is
  // refused.
  const auto number = parse_number<int>(port, 0, 65535);
  if (host.empty() || !number) return false;
  out.listen_host = host;
  out.listen_port = *number;
  return true;
}

}  // namespace

std::string usage() {
  return "usage:\n"
         "  tindral-server --data DIR [serve] [--listen HOST:PORT] [--public-url URL]\n"
         "                 [--auth-host NAME] [--web-root DIR] [--updates-dir DIR]\n"
         "                 [--allow-origin ORIGIN]... [--max-body-bytes N] [--max-upload-bytes N]\n"
         "                 [--quota-bytes N] [--trusted-proxy ADDRESS]...\n"
         "                 [--token-ttl SECONDS] [--ticket-ttl SECONDS]\n"
         "  tindral-server --data DIR user add EMAIL PASSWORD [--name \"Full Name\"]\n"
         "  tindral-server --data DIR token EMAIL\n"
         "A PASSWORD of \"-\" is read from standard input.\n";
}

Result<Command, std::string> parse_command_line(const std::vector<std::string>& args) {
  Command cmd;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help wins wherever it appears and skips every other check, including the one for --data.
    if (arg == "-h" || arg == "--help") {
      cmd.kind = CommandKind::kHelp;
      return cmd;
    }
    // Only a "--" prefix marks an option, so a lone "-" password stays a word.
    if (arg.rfind("--", 0) != 0) {
      words.push_back(arg);
      continue;
    }
    // An option as the last argument has no value; otherwise the next argument is always taken as
    // the value, even when it starts with "--".
    if (i + 1 >= args.size()) return Failure{arg + " needs a value"};
    const std::string& value = args[++i];
    ServeOptions& s = cmd.serve;
    auto bytes = [&](size_t& out) {
      // Byte sizes run from 1 up to 2^32.
      const auto n = parse_number<size_t>(value, 1, size_t{1} << 32);
      if (n) out = *n;
      return n.has_value();
    };
    auto seconds = [&](int64_t& out) {
      // From 1 second up to 365 days, that is 31,536,000 seconds.
      const auto n = parse_number<int64_t>(value, 1, 365LL * 24 * 3600);
      if (n) out = *n;
      return n.has_value();
    };
    bool ok = true;
    if (arg == "--data") {
      cmd.data_dir = value;
    } else if (arg == "--listen") {
      ok = parse_listen(value, s);
    } else if (arg == "--public-url") {
      s.public_url = value;
      while (!s.public_url->empty() && s.public_url->back() == '/') s.public_url->pop_back();
      // The scheme check looks at the value as given, before trailing slashes were dropped.
      ok = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
    } else if (arg == "--auth-host") {
      s.auth_host = value;
      ok = !value.empty();
    } else if (arg == "--web-root") {
      s.web_root = value;
    } else if (arg == "--updates-dir") {
      s.updates_dir = value;
    } else if (arg == "--allow-origin") {
      s.allowed_origins.push_back(value);
    } else if (arg == "--trusted-proxy") {
      s.trusted_proxies.push_back(value);
    } else if (arg == "--max-body-bytes") {
      ok = bytes(s.max_body_bytes);
    } else if (arg == "--max-upload-bytes") {
      ok = bytes(s.max_upload_bytes);
    } else if (arg == "--quota-bytes") {
      // The quota has its own, wider bound of 2^50 bytes.
      const auto n = parse_number<size_t>(value, 1, size_t{1} << 50);
      if (n) s.quota_bytes = *n;
      ok = n.has_value();
    } else if (arg == "--token-ttl") {
      ok = seconds(s.token_ttl_seconds);
    } else if (arg == "--ticket-ttl") {
      ok = seconds(s.ticket_ttl_seconds);
    } else if (arg == "--name") {
      cmd.full_name = value;
    } else {
      return Failure{"unknown option " + arg};
    }
    if (!ok) return Failure{"invalid value for " + arg + ": " + value};
  }
  // Origins given on the command line replace the defaults instead of adding to them; a repeated
  // --allow-origin adds one more.
  if (cmd.serve.allowed_origins.empty()) cmd.serve.allowed_origins = kDefaultOrigins;
  // Checked after the loop, so --data may come anywhere among the arguments.
  if (cmd.data_dir.empty()) return Failure{std::string("--data DIR is required")};

  if (words.empty() || (words.size() == 1 && words[0] == "serve")) {
    cmd.kind = CommandKind::kServe;
  } else if (words.size() == 4 && words[0] == "user" && words[1] == "add") {
    cmd.kind = CommandKind::kUserAdd;
    cmd.email = words[2];
    cmd.password = words[3];
  } else if (words.size() == 2 && words[0] == "token") {
    cmd.kind = CommandKind::kToken;
    cmd.email = words[1];
  } else {
    // words is never empty here, since the empty case already chose serve.
    return Failure{"unknown command: " + words[0]};
  }
  return cmd;
}

}  // namespace tindral
