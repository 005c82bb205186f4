/*
 * Checks is_public_address against addresses written as text. Public IPv4 and IPv6 unicast must
 * pass, as must mapped and 6to4 forms of a public IPv4 address. Loopback, private, shared,
 * link-local, multicast, benchmarking and documentation addresses, and IPv6 forms embedding them,
 * must fail.
 */
#include "address_policy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace tindral {
namespace {

// IPv4 parsing is tried first, then IPv6; text that is neither answers false.
bool is_public_address_text(const std::string& text) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  // inet_pton returns 1 only on success, and the zero-initialised struct leaves the port at zero.
  if (inet_pton(AF_INET, text.c_str(), &in.sin_addr) == 1) {
    return is_public_address(reinterpret_cast<const sockaddr*>(&in));
  }
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  if (inet_pton(AF_INET6, text.c_str(), &in6.sin6_addr) == 1) {
    return is_public_address(reinterpret_cast<const sockaddr*>(&in6));
  }
  return false;
}

TEST(AddressPolicy, OnlyPublicUnicastAddressesPass) {
  for (const char* address : {"93.184.216.34", "1.1.1.1", "2606:4700:4700::1111",
                              "::ffff:93.184.216.34", "2002:5db8:d822::1"}) {
    EXPECT_TRUE(is_public_address_text(address)) << address;
  }
  for (const char* address : {"127.0.0.1",
                              "127.1.2.3",
                              "0.0.0.0",
                              "10.0.0.1",
                              "172.16.0.1",
                              "172.31.255.255",
                              "192.168.1.1",
                              "169.254.169.254",
                              "100.64.0.1",
                              "224.0.0.1",
                              "255.255.255.255",
                              "198.18.0.1",
                              "192.0.2.1",
                              "::",
                              "::1",
                              "::ffff:127.0.0.1",
                              "::ffff:10.1.1.1",
                              "64:ff9b::a00:1",
                              "2002:7f00:1::1",
                              "fc00::1",
                              "fd12:3456::1",
                              "fe80::1",
                              "ff02::1",
                              "2001:db8::1",
                              "not an address"}) {
    // The last entry in the refused list only exercises the helper's fallback, not the policy
    // itself.
    EXPECT_FALSE(is_public_address_text(address)) << address;
  }
}

}  // namespace
}  // namespace tindral
