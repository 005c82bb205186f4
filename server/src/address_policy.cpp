/*
 * Decides whether a socket address lies on the public internet. IPv4 addresses are masked against
 * a table of reserved blocks; IPv6 addresses are matched by prefix, and forms that carry an IPv4
 * address inside (mapped, NAT64, 6to4) are judged by that embedded address. A null pointer or any
 * other address family is refused.
 */
#include "address_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace tindral {

namespace {

// Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined; for prefix 12 the
// mask is 0xFFF00000.
bool in_v4(uint32_t addr, uint32_t net, int prefix) {
  const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
  return (addr & mask) == (net & mask);
}

// Builds a host-order value from dotted parts, so v4(10, 0, 0, 0) is 0x0A000000.
constexpr uint32_t v4(int a, int b, int c, int d) {
  return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

bool public_v4(uint32_t a) {
  struct Range {
    uint32_t net;
    int prefix;
  };
  // Any match refuses: private, loopback, shared, link-local, documentation, benchmarking and
  // multicast blocks, and 240/4, which also holds the broadcast address.
  static constexpr Range kBlocked[] = {
      {v4(0, 0, 0, 0), 8},      {v4(10, 0, 0, 0), 8},     {v4(100, 64, 0, 0), 10},
      {v4(127, 0, 0, 0), 8},    {v4(169, 254, 0, 0), 16}, {v4(172, 16, 0, 0), 12},
      {v4(192, 0, 0, 0), 24},   {v4(192, 0, 2, 0), 24},   {v4(192, 88, 99, 0), 24},
      {v4(192, 168, 0, 0), 16}, {v4(198, 18, 0, 0), 15},  {v4(198, 51, 100, 0), 24},
      {v4(203, 0, 113, 0), 24}, {v4(224, 0, 0, 0), 4},    {v4(240, 0, 0, 0), 4},
  };
  for (const auto& range : kBlocked) {
    if (in_v4(a, range.net, range.prefix)) return false;
  }
  return true;
}

// Reads four bytes in network order into a host-order value.
uint32_t v4_at(const uint8_t* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
         uint32_t(bytes[3]);
}

// The embedded-IPv4 forms are checked first, because they would otherwise be judged only by the
// final 2000::/3 rule; 6to4 carries its IPv4 address in bytes 2 to 5.
bool public_v6(const uint8_t* b) {
  static constexpr uint8_t kZero[16] = {};
  // :: and ::1, and the deprecated IPv4-compatible ::a.b.c.d
  if (std::memcmp(b, kZero, 12) == 0) return false;
  // ::ffff:a.b.c.d (mapped)
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(b, kMapped, 12) == 0) return public_v4(v4_at(b + 12));
  // 64:ff9b::a.b.c.d (NAT64)
  static constexpr uint8_t kNat64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(b, kNat64, 12) == 0) return public_v4(v4_at(b + 12));
  // 2002:a.b.c.d::/48 (6to4)
  if (b[0] == 0x20 && b[1] == 0x02) return public_v4(v4_at(b + 2));
  if ((b[0] & 0xfe) == 0xfc) return false;                  // fc00::/7 unique local
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) return false;  // fe80::/10 link-local
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) return false;  // fec0::/10 site-local
  if (b[0] == 0xff) return false;                           // multicast
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;       // docs
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) return false;       // Teredo
  // 100::/64 means bytes 0x01 0x00 followed by six zero bytes.
  if (b[0] == 0x01 && b[1] == 0x00 && std::memcmp(b + 2, kZero, 6) == 0) return false;  // discard
  // Only the global unicast block 2000::/3 is public.
  return (b[0] & 0xe0) == 0x20;
}

}  // namespace

// The family is read before any cast, so the caller's storage only has to be as large as the
// struct for that family.
bool is_public_address(const sockaddr* address) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    // ntohl gives the host-order value that in_v4 masks.
    return public_v4(ntohl(in->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return public_v6(in6->sin6_addr.s6_addr);
  }
  return false;
}

}  // namespace tindral
