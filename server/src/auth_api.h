// The sign-in front-end (/v1/…, served on the auth host) and the desktop ticket endpoint.
#pragma once

#include <string>
#include <string_view>

#include "accounts.h"
#include "reply.h"
#include "request_context.h"

namespace tindral {

inline constexpr std::string_view kSessionCookie = "tdl_session";

// The value of the session cookie in a Cookie header, or "".
std::string session_cookie_value(std::string_view cookie_header);

nlohmann::json user_json(const User& user);

class AuthApi {
 public:
  explicit AuthApi(Accounts& accounts);

  // Each of these three sets the session cookie (Secure when the client came over https) and
  // answers { user }.
  Reply sign_up(std::string_view body, const Client& client);
  Reply sign_in(std::string_view body, const Client& client);
  Reply sign_in_with_ticket(std::string_view body, const Client& client);
  // Ends the session and clears the cookie.
  Reply sign_out(std::string_view session, const Client& client);
  // { user } for a live session, else 401.
  Reply session(std::string_view session);
  // { token, expiresAt } for a live session, else 401.
  Reply token(std::string_view session);

  // POST /api/keys?action=desktop-signin-token: { ticket } for the bearer's user.
  Reply desktop_ticket(const Caller& caller);

 private:
  Reply signed_in(const User& user, const Client& client);

  Accounts& accounts_;
};

}  // namespace tindral
