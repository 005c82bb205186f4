// Which network addresses the service may fetch from on a user's behalf.
#pragma once

#include <sys/socket.h>

#include <functional>

namespace tindral {

// False for loopback, private, link-local, shared, multicast, documentation, reserved and other
// addresses that do not belong to the public internet (IPv4-mapped and embedded IPv4 included).
bool is_public_address(const sockaddr* address);

using AddressPolicy = std::function<bool(const sockaddr*)>;

}  // namespace tindral
