#pragma once

#include <string>
#include <string_view>

#include "core/dispatcher.h"

namespace tindral {

// The message handler name pages post to: window.webkit.messageHandlers.tindral.
inline constexpr std::string_view kBridgeHandler = "tindral";
inline constexpr std::string_view kHostEventName = "tindral-host-event";
// The page event through which the page script's leave() collects the work to finish.
inline constexpr std::string_view kLeaveEventName = "tindral-host-leave";

// A fresh random secret for this process. The page script adds it to every bridge message;
// frames of other origins never receive the script, so their messages lack it.
std::string new_bridge_token();

// The script run at document start in the top frame of every application page: the window
// label, the token on outgoing messages, and the rule that hands external links to the system.
std::string page_script(std::string_view label, std::string_view token);

// The body of an async function, run in a page before the host quits or closes its window: it
// settles once the page has finished its pending work (true), or at once without the bridge
// script (false).
std::string_view leave_script();

// The script that delivers a host event to a page.
std::string event_script(std::string_view event, const Json& payload);

// A bridge message is answered only from the application's origin and with this process's
// token; on success the token is removed from the message.
bool accept_bridge_message(std::string_view page_uri, Json& message, std::string_view token);

}  // namespace tindral
