/*
 * Table-driven checks of the two charset helpers: charset_of must find the parameter whatever its
 * case, with quotes and spaces around it or after other parameters, and give "" for a lookalike
 * name or no parameter. decode_text must convert named charsets, read UTF-8 when the name is empty
 * or unknown, and turn undecodable or cut-off bytes into replacement characters.
 */
#include "net/charset.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

TEST(CharsetTest, ReadsTheCharsetParameter) {
  const struct {
    const char* content_type;
    const char* charset;
  } cases[] = {
      {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
      {"text/html;CHARSET=\"windows-1252\" ; q=1", "windows-1252"},
      {"application/json; boundary=x; charset = utf-8", "utf-8"},
      {"application/json", ""},
      {"text/plain; charsets=latin1", ""},
      {"", ""},
  };
  // Streaming the input into the failure message shows which row failed, since every row runs
  // under one test.
  for (const auto& c : cases) EXPECT_EQ(charset_of(c.content_type), c.charset) << c.content_type;
}

TEST(CharsetTest, DecodesToUtf8ReplacingWhatDoesNotDecode) {
  const struct {
    std::string body;
    const char* charset;
    std::string text;
  } cases[] = {
      {"caf\xE9", "ISO-8859-1", "caf\xC3\xA9"},
      {"\x80 5", "windows-1252", "\xE2\x82\xAC 5"},
      {"caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"caf\xC3\xA9", "no-such-charset", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "UTF-8",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xFF"
       "b\xC3",
       "",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      // Shift_JIS: a valid character, a byte that is no character, then a cut-off one.
      {"\x82\xA0 \xA0 \x82", "Shift_JIS", "\xE3\x81\x82 \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"", "ISO-8859-1", ""},
  };
  for (const auto& c : cases) {
    // The charset and raw body are printed so a failing row can be found.
    EXPECT_EQ(decode_text(c.body, c.charset), c.text) << c.charset << ": " << c.body;
  }
}

}  // namespace
}  // namespace tindral
