/*
 * Checks parse_command_line on accepted and refused argument lists, including where defaults apply
 * and where given values replace them.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

TEST(Options, CommandsAndServeOptions) {
  auto add = parse_command_line(
      {"--data", "/tmp/d", "user", "add", "a@example.com", "pw", "--name", "Ann Example"});
  ASSERT_TRUE(add.ok()) << add.error();
  EXPECT_EQ(add->kind, CommandKind::kUserAdd);
  EXPECT_EQ(add->full_name, "Ann Example");

  // Words and options mix in any order; "[::1]:0" splits into host "::1" and port 0, and the
  // trailing slash of the public URL is dropped.
  auto serve = parse_command_line({"--data", "d", "--listen", "[::1]:0", "--allow-origin", "x://y",
                                   "--ticket-ttl", "2", "--public-url", "http://h:1/"});
  ASSERT_TRUE(serve.ok()) << serve.error();
  EXPECT_EQ(serve->kind, CommandKind::kServe);
  EXPECT_EQ(serve->serve.listen_host, "::1");
  EXPECT_EQ(serve->serve.listen_port, 0);
  EXPECT_EQ(serve->serve.allowed_origins, std::vector<std::string>{"x://y"});
  EXPECT_EQ(serve->serve.ticket_ttl_seconds, 2);
  EXPECT_EQ(serve->serve.public_url, "http://h:1");

  auto defaults = parse_command_line({"serve", "--data", "d"});
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->serve.allowed_origins, kDefaultOrigins);
  EXPECT_EQ(defaults->serve.listen_port, 8787);
}

TEST(Options, RefusesBadCommandLines) {
  // Each list fails for one reason: no --data, an option without a value, a listen value without a
  // colon, a port above 65535, a ttl below 1, a non-number, a non-http scheme, an unknown option,
  // "user add" with three words instead of four, and an unknown command.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"--data"},
           {"--data", "d", "--listen", "8787"},
           {"--data", "d", "--listen", "h:99999"},
           {"--data", "d", "--ticket-ttl", "0"},
           {"--data", "d", "--max-body-bytes", "lots"},
           {"--data", "d", "--public-url", "ftp://x"},
           {"--data", "d", "--bogus", "1"},
           {"--data", "d", "user", "add", "a@example.com"},
           {"--data", "d", "launch"},
       }) {
    EXPECT_FALSE(parse_command_line(args).ok()) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace tindral
