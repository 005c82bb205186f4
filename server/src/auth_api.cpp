/*
 * Turns JSON request bodies into calls on Accounts and wraps the results as Replies. Each body is
 * parsed, checked for unknown members, then read as string fields by position. Sign-up, sign-in
 * and ticket redemption all end in signed_in, which starts a session and sets the cookie. The
 * session, token and sign-out endpoints take the secret that session_cookie_value has already
 * pulled from the Cookie header.
 */
#include "auth_api.h"

#include "clock.h"
#include "json_body.h"

namespace tindral {

using nlohmann::json;

namespace {

// Reads string members; missing optional ones read as "".
ApiResult<std::vector<std::string>> string_members(
    const json& body, std::initializer_list<const char*> required,
    std::initializer_list<const char*> optional = {}) {
  // Required names come first, then optional ones, in list order; callers index the result by that
  // position.
  std::vector<std::string> out;
  for (const char* name : required) {
    if (!body.contains(name) || !body[name].is_string()) {
      return api_error(400, std::string(name) + " must be a string");
    }
    out.push_back(body[name].get<std::string>());
  }
  for (const char* name : optional) {
    if (!body.contains(name)) {
      // A missing optional member reads as ""; a member that is present but not a string, JSON
      // null included, gives 400.
      out.emplace_back();
    } else if (!body[name].is_string()) {
      return api_error(400, std::string(name) + " must be a string");
    } else {
      out.push_back(body[name].get<std::string>());
    }
  }
  return out;
}

// `known` may list optional members; any other member is refused by refuse_unknown_fields before
// the strings are read.
ApiResult<std::vector<std::string>> read_body(std::string_view body,
                                              std::initializer_list<std::string_view> known,
                                              std::initializer_list<const char*> required,
                                              std::initializer_list<const char*> optional = {}) {
  auto json_body = parse_json_object(body);
  if (!json_body) return Failure{json_body.error()};
  if (auto ok = refuse_unknown_fields(*json_body, known); !ok) return Failure{ok.error()};
  return string_members(*json_body, required, optional);
}

// Max-Age is in seconds; an empty value with Max-Age 0 clears the cookie, and Secure is added only
// for https clients.
std::string cookie(std::string_view value, int64_t max_age_seconds, const Client& client) {
  return std::string(kSessionCookie) + "=" + std::string(value) +
         "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + std::to_string(max_age_seconds) +
         (client.https ? "; Secure" : "");
}

Reply unauthorized() { return error_reply({401, "not signed in"}); }

}  // namespace

// Splits on ';', strips leading spaces from each pair and compares the name exactly; the first
// match wins, so "theme=dark; tdl_session=abc" gives "abc".
std::string session_cookie_value(std::string_view header) {
  while (!header.empty()) {
    const auto end = header.find(';');
    auto pair = header.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == kSessionCookie) {
      return std::string(pair.substr(eq + 1));
    }
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return "";
}

json user_json(const User& user) {
  return {{"id", user.id}, {"fullName", user.fullName}, {"primaryEmail", user.email}};
}

AuthApi::AuthApi(Accounts& accounts) : accounts_(accounts) {}

Reply AuthApi::signed_in(const User& user, const Client& client) {
  Reply reply = json_reply({{"user", user_json(user)}});
  // The default 30-day session is 2 592 000 000 ms, which becomes Max-Age 2592000.
  reply.headers.emplace_back("Set-Cookie", cookie(accounts_.start_session(user),
                                                  accounts_.session_ttl_ms() / 1000, client));
  return reply;
}

Reply AuthApi::sign_up(std::string_view body, const Client& client) {
  auto fields =
      read_body(body, {"email", "password", "fullName"}, {"email", "password"}, {"fullName"});
  if (!fields) return error_reply(fields.error());
  // The indices follow read_body's order: email, password, then fullName.
  auto user = accounts_.sign_up((*fields)[0], (*fields)[1], (*fields)[2]);
  if (!user) return error_reply(user.error());
  return signed_in(*user, client);
}

Reply AuthApi::sign_in(std::string_view body, const Client& client) {
  auto fields = read_body(body, {"email", "password"}, {"email", "password"});
  if (!fields) return error_reply(fields.error());
  // The client address lets the throttle tell the guessing client from the account owner.
  auto user = accounts_.sign_in((*fields)[0], (*fields)[1], client.address);
  if (!user) return error_reply(user.error());
  return signed_in(*user, client);
}

Reply AuthApi::sign_in_with_ticket(std::string_view body, const Client& client) {
  auto fields = read_body(body, {"ticket"}, {"ticket"});
  if (!fields) return error_reply(fields.error());
  const auto user = accounts_.redeem_ticket((*fields)[0]);
  // Invalid, expired and used tickets share one answer.
  if (!user) return error_reply({401, "the ticket is invalid, expired or already used"});
  return signed_in(*user, client);
}

Reply AuthApi::sign_out(std::string_view session, const Client& client) {
  // An empty secret skips the store but still sends the clearing cookie.
  if (!session.empty()) accounts_.end_session(session);
  Reply reply = no_content();
  reply.headers.emplace_back("Set-Cookie", cookie("", 0, client));
  return reply;
}

Reply AuthApi::session(std::string_view session) {
  const auto user = accounts_.session_user(session);
  if (!user) return unauthorized();
  return json_reply({{"user", user_json(*user)}});
}

Reply AuthApi::token(std::string_view session) {
  const auto user = accounts_.session_user(session);
  if (!user) return unauthorized();
  const auto issued = accounts_.issue_token(*user);
  return json_reply({{"token", issued.token}, {"expiresAt", format_iso_ms(issued.expires_ms)}});
}

Reply AuthApi::desktop_ticket(const Caller& caller) {
  // Issues a ticket for the user id carried by the caller.
  return json_reply({{"ticket", accounts_.issue_ticket(caller.userId)}});
}

}  // namespace tindral
