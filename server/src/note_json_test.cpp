/*
 * gtest cases for parse_note_write and is_valid_note_id. A table of bad bodies pairs each one with
 * its exact 400 message, and a full client body is read back field by field. Lists of accepted and
 * refused ids, plus the 129-character case, pin the id rule.
 */
#include "note_json.h"

#include <gtest/gtest.h>

namespace tindral {
namespace {

using nlohmann::json;

TEST(NoteJson, RefusesUnknownFieldsWrongTypesAndBadValues) {
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"titel":"x"})", "unknown field: titel"},
      {R"({"title":5})", "title must be a string"},
      {R"({"content":null})", "content must be a string"},
      {R"({"trashed":"yes"})", "trashed must be a boolean"},
      {R"({"thumbnailUrl":{}})", "thumbnailUrl must be a string or null"},
      {R"({"isPublished":1})", "isPublished must be a boolean or null"},
      {R"({"id":"../etc"})", "invalid note id"},
      {R"({"id":""})", "invalid note id"},
      {R"({"createdAt":"2026-01-01"})", "createdAt must be an ISO-8601 UTC time with milliseconds"},
      {R"({"updatedAt":1})", "updatedAt must be a string"},
      {R"({"conflictServer":{"id":"x"}})", "conflictServer must be a conflict snapshot or null"},
  };
  for (const auto& c : cases) {
    // json::parse throws on bad text; every case body here is well-formed JSON.
    const auto result = parse_note_write(json::parse(c.body));
    ASSERT_FALSE(result.ok()) << c.body;
    EXPECT_EQ(result.error().status, 400) << c.body;
    EXPECT_EQ(result.error().message, c.error) << c.body;
  }
}

TEST(NoteJson, ReadsTheFieldsAClientSends) {
  // updatedAt and conflictServer are accepted, but neither shows up in the result.
  const auto result = parse_note_write(json::parse(R"({
    "id": "note-1767225600000-a1b2c3", "title": "enc:v1:AAAA:BBBB", "content": "",
    "category": "AI Plans", "author": "", "trashed": false, "thumbnailUrl": null,
    "updatedAt": "2020-01-01T00:00:00.000Z", "publishedMetadata": {"rating": 5},
    "conflictServer": null
  })"));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->id, "note-1767225600000-a1b2c3");
  EXPECT_EQ(result->patch.title, "enc:v1:AAAA:BBBB");
  EXPECT_EQ(result->patch.content, "");
  EXPECT_EQ(result->patch.author, "");
  EXPECT_EQ(result->patch.trashed, false);
  // Null reads as an engaged outer optional with an empty inner one: the "clear this field" form.
  ASSERT_TRUE(result->patch.thumbnailUrl.has_value());
  EXPECT_FALSE(result->patch.thumbnailUrl->has_value());
  EXPECT_EQ(result->patch.publishedMetadata, (json{{"rating", 5}}));
  EXPECT_EQ(result->patch.category, "AI Plans");
}

TEST(NoteJson, NoteIds) {
  for (const char* id : {"note-1767225600000-a1b2c3", "note-1767225600000-welcome",
                         "note-tdl-streaks-v1", "note-1-aiplan-claude-code-abc_DEF.1"}) {
    EXPECT_TRUE(is_valid_note_id(id)) << id;
  }
  // Each is empty or contains a character outside letters, digits, '.', '_' and '-'.
  for (const char* id : {"", "local:/home/a/x.md", "a/b", "a b", "..%2f", "note\n"}) {
    EXPECT_FALSE(is_valid_note_id(id)) << id;
  }
  // 129 characters, one past the 128 limit.
  EXPECT_FALSE(is_valid_note_id(std::string(129, 'a')));
}

}  // namespace
}  // namespace tindral
