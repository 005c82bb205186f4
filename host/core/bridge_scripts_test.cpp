/*
 * Checks which origins and tokens pass the bridge check, and that the scripts embed values as
 * escaped JSON literals.
 */
#include "core/bridge_scripts.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

// Rejected cases: a missing, wrong or numeric token, a host that only starts with app, another
// host or scheme, and an empty URI.
TEST(BridgeMessages, AnsweredOnlyFromTheAppOriginWithTheToken) {
  const std::string token = new_bridge_token();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(token, new_bridge_token());
  struct Case {
    std::string uri;
    Json message;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"tindral-app://app/index.html", {{"cmd", "x"}, {"token", token}}, true},
      {"tindral-app://app/#/note/a", {{"cmd", "x"}, {"token", token}}, true},
      {"tindral-app://app/index.html", {{"cmd", "x"}}, false},
      {"tindral-app://app/index.html", {{"cmd", "x"}, {"token", "0"}}, false},
      {"tindral-app://app/index.html", {{"cmd", "x"}, {"token", 1}}, false},
      {"tindral-app://app.evil/index.html", {{"cmd", "x"}, {"token", token}}, false},
      {"tindral-app://other/index.html", {{"cmd", "x"}, {"token", token}}, false},
      {"https://example.com/", {{"cmd", "x"}, {"token", token}}, false},
      {"", {{"cmd", "x"}, {"token", token}}, false},
  };
  // Each case is copied because acceptance erases the token from the message.
  for (auto c : cases) {
    EXPECT_EQ(accept_bridge_message(c.uri, c.message, token), c.accepted) << c.uri << c.message;
    if (c.accepted) EXPECT_FALSE(c.message.contains("token"));
  }
}

TEST(BridgeScripts, EmbedValuesAsJsonLiterals) {
  // Every marker must be gone, replaced by a quoted JSON string.
  const std::string script = page_script("main", "abc");
  EXPECT_NE(script.find("const token = \"abc\";"), std::string::npos);
  EXPECT_NE(script.find("label: \"main\""), std::string::npos);
  EXPECT_NE(script.find("new CustomEvent(\"tindral-host-leave\""), std::string::npos);

  // The expected text shows the quote and newline escaped while </script> passes through
  // unchanged.
  const std::string event = event_script("tindral://x", Json{{"t", "</script>\"\n"}});
  EXPECT_EQ(event,
            "window.dispatchEvent(new CustomEvent(\"tindral-host-event\", { detail: "
            "{\"event\":\"tindral://x\",\"payload\":{\"t\":\"</script>\\\"\\n\"}} }));");
}

}  // namespace
}  // namespace tindral
