// Which network addresses the service may fetch from on a user's behalf.
#pragma once

#include <sys/socket.h>

#include <functional>
#include <string_view>

namespace tindral {

// False for loopback, private, link-local, shared, multicast, documentation, reserved and other
// addresses that do not belong to the public internet (IPv4-mapped and embedded IPv4 included).
bool is_public_address(const sockaddr* address);

// Parses a numeric IPv4 or IPv6 address and applies is_public_address; for tests and tools.
bool is_public_address_text(std::string_view text);

using AddressPolicy = std::function<bool(const sockaddr*)>;

}  // namespace tindral
