/*
 * Drives NotesApi against a real SqliteStore in a temporary directory, with a fake clock so every
 * updatedAt stamp is predictable. Each test starts from two users, ann and bob, checks replies by
 * status and JSON body, and then reads back through list to show what a write did or did not
 * change. The tests cover client-chosen ids, upserts, conditional writes through baseUpdatedAt,
 * quota refusals, streaming of the list, bad input and the key record.
 */
#include "notes_api.h"

#include <gtest/gtest.h>

#include "sqlite_store.h"
#include "test_support.h"

namespace tindral {
namespace {

using nlohmann::json;

class NotesApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ann has a display name, so her notes carry it as author.
    ASSERT_TRUE(store.create_user({"user_a", "a@example.com", "Ann Example", "h"}).ok());
    // Bob's name is empty, which is what makes his author fall back to his e-mail address in the
    // create test.
    ASSERT_TRUE(store.create_user({"user_b", "b@example.com", "", "h"}).ok());
  }

  // Parses the whole text the streamed list produces, so a test fails unless all rows together
  // form one JSON document.
  json listed(const Caller& caller) { return json::parse(testing::body_text(api.list(caller))); }

  testing::TempDir dir;
  // The quota test works against this 64 KiB limit: one note of 40 KiB fits, and a second would
  // bring the total near 80 KiB.
  SqliteStore store{dir.file("notes.db"), StoreLimits{64 * 1024}};
  testing::FakeClock clock;
  NotesApi api{store, clock};
  Caller ann{"user_a"};
  Caller bob{"user_b"};
};

TEST_F(NotesApiTest, CreateKeepsTheClientIdAndFillsDefaults) {
  const Reply created = api.create(ann, R"({"id":"note-1-abcdef","content":"body"})");
  ASSERT_EQ(created.status, 200) << created.body.dump();
  EXPECT_EQ(created.body["id"], "note-1-abcdef");
  EXPECT_EQ(created.body["title"], "Untitled");
  EXPECT_EQ(created.body["author"], "Ann Example");
  EXPECT_EQ(created.body["trashed"], false);
  // The clock has not moved since setup, so the stamp is exactly the fake clock's current time in
  // ISO form with milliseconds.
  EXPECT_EQ(created.body["updatedAt"], format_iso_ms(clock.now_ms()));

  // Without an id the service picks one in the client's form; the author falls back to the
  // e-mail address of a user without a name.
  const Reply chosen = api.create(bob, R"({"title":"Imported"})");
  ASSERT_EQ(chosen.status, 200);
  // Only the prefix is fixed; the rest of the chosen id is not checked.
  EXPECT_TRUE(chosen.body["id"].get<std::string>().starts_with("note-"));
  EXPECT_EQ(chosen.body["author"], "b@example.com");
}

TEST_F(NotesApiTest, RepeatedCreateOfOwnIdUpdatesAndTheSameIdIsEachUsersOwn) {
  ASSERT_EQ(api.create(ann, R"({"id":"note-1-abcdef","title":"one"})").status, 200);
  const Reply retry = api.create(ann, R"({"id":"note-1-abcdef","title":"two"})");
  ASSERT_EQ(retry.status, 200);
  EXPECT_EQ(retry.body["title"], "two");

  // The id belongs to ann, so for bob it does not exist: 404, and ann's row is untouched.
  EXPECT_EQ(api.remove(bob, "note-1-abcdef").status, 404);
  // A null base means the write goes through only while there is no row; bob has none under this
  // id, even though ann does.
  const Reply own = api.create(bob, R"({"id":"note-1-abcdef","title":"bob","baseUpdatedAt":null})");
  ASSERT_EQ(own.status, 200) << own.body.dump();
  EXPECT_EQ(own.body["title"], "bob");
  EXPECT_EQ(listed(bob).size(), 1u);
  EXPECT_EQ(listed(ann)[0]["title"], "two");
}

TEST_F(NotesApiTest, ListIsOneJsonArrayAndStopsWhenTheClientGoes) {
  EXPECT_EQ(listed(ann), json::array());
  // Each create follows a one-millisecond advance, giving the three rows distinct stamps in
  // increasing order.
  for (const char* id : {"note-1", "note-2", "note-3"}) {
    clock.advance(1);
    ASSERT_EQ(api.create(ann, json{{"id", id}}.dump()).status, 200);
  }
  const json rows = listed(ann);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["id"], "note-3");  // newest first

  int writes = 0;
  // The sink accepts the first chunk and refuses the second, so a count of exactly two shows the
  // list stops at the first refused write.
  api.list(ann).stream([&writes](std::string_view) { return ++writes < 2; });
  EXPECT_EQ(writes, 2);  // nothing more is written once a write fails
}

TEST_F(NotesApiTest, WritesPastTheQuotaAnswer413AndChangeNothing) {
  // The serialized body holds 40 KiB of content, under the 64 KiB store limit on its own.
  const std::string big = json{{"content", std::string(40 * 1024, 'x')}}.dump();
  ASSERT_EQ(api.update(ann, "note-1", big).status, 200);
  // Together with the first note the total would pass the limit, so the second note is refused.
  const Reply refused = api.update(ann, "note-2", big);
  EXPECT_EQ(refused.status, 413);
  EXPECT_TRUE(refused.body["error"].is_string());
  // The refused write left no row behind.
  EXPECT_EQ(listed(ann).size(), 1u);
}

TEST_F(NotesApiTest, PatchOfUnknownIdCreatesAndListIncludesTrashed) {
  const Reply upsert = api.update(ann, "note-2-zzzzzz", R"({"trashed":true,"content":"x"})");
  ASSERT_EQ(upsert.status, 200) << upsert.body.dump();
  // A note created through update gets an empty title, unlike create, which fills in "Untitled".
  EXPECT_EQ(upsert.body["title"], "");
  EXPECT_EQ(upsert.body["category"], "uncategorized");

  // An outbox replays a queued create as a PATCH whose body carries the same id.
  EXPECT_EQ(api.update(ann, "note-3-yyyyyy", R"({"id":"note-3-yyyyyy","title":"t"})").status, 200);
  // A body id that differs from the path id is bad input, not a second note.
  EXPECT_EQ(api.update(ann, "note-3-yyyyyy", R"({"id":"note-9-other0"})").status, 400);

  const json rows = listed(ann);
  ASSERT_EQ(rows.size(), 2u);
  const auto trashed = std::find_if(rows.begin(), rows.end(),
                                    [](const json& r) { return r["id"] == "note-2-zzzzzz"; });
  ASSERT_NE(trashed, rows.end());
  EXPECT_EQ((*trashed)["trashed"], true);
}

TEST_F(NotesApiTest, BasedPatchIsRefusedWith409AndTheCurrentRowOnceTheRowMoved) {
  const Reply created =
      api.create(ann, R"({"id":"note-4-aaaaaa","content":"first","baseUpdatedAt":null})");
  ASSERT_EQ(created.status, 200) << created.body.dump();
  // The stamp the client saw after its create; both later writes claim to be based on it.
  const std::string seen = created.body["updatedAt"];
  clock.advance(5);
  const json mine = {{"content", "device A"}, {"baseUpdatedAt", seen}};
  // The row still holds the stamp `seen`, so this based write is accepted and moves the stamp
  // forward by the 5 ms advance.
  ASSERT_EQ(api.update(ann, "note-4-aaaaaa", mine.dump()).status, 200);

  // Another device still based on the first version.
  clock.advance(5);
  const json theirs = {{"content", "device B"}, {"title", "B"}, {"baseUpdatedAt", seen}};
  const Reply refused = api.update(ann, "note-4-aaaaaa", theirs.dump());
  // The row moved since `seen`, so the second device's write is refused instead of overwriting
  // device A's content.
  ASSERT_EQ(refused.status, 409);
  EXPECT_TRUE(refused.body.contains("error"));
  EXPECT_EQ(refused.body["current"]["content"], "device A");
  EXPECT_EQ(refused.body["current"]["id"], "note-4-aaaaaa");
  // The refused write changed nothing.
  EXPECT_EQ(listed(ann)[0]["content"], "device A");

  // A repeated create of an id that exists is refused too when it expects no row.
  const Reply again = api.create(ann, R"({"id":"note-4-aaaaaa","baseUpdatedAt":null})");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["current"]["content"], "device A");

  // Written again with the stamp it was refused at, it goes through.
  json retry = theirs;
  // Taking the stamp from `current` is how a client rebases after a conflict.
  retry["baseUpdatedAt"] = refused.body["current"]["updatedAt"];
  const Reply kept = api.update(ann, "note-4-aaaaaa", retry.dump());
  ASSERT_EQ(kept.status, 200);
  EXPECT_EQ(kept.body["content"], "device B");

  // Without a base the write is unconditional, as before.
  EXPECT_EQ(api.update(ann, "note-4-aaaaaa", R"({"trashed":true})").status, 200);
  // A base that is no stamp is bad input, not a conflict.
  EXPECT_EQ(api.update(ann, "note-4-aaaaaa", R"({"baseUpdatedAt":"yesterday"})").status, 400);
  // A number is refused like an unparseable string: a base has to be a stamp string or null.
  EXPECT_EQ(api.update(ann, "note-4-aaaaaa", R"({"baseUpdatedAt":5})").status, 400);
}

TEST_F(NotesApiTest, DeleteAnswers204ThenTheRowIsGone) {
  ASSERT_EQ(api.create(ann, R"({"id":"note-1-abcdef"})").status, 200);
  const Reply removed = api.remove(ann, "note-1-abcdef");
  EXPECT_EQ(removed.status, 204);
  // A 204 reply carries no JSON body at all.
  EXPECT_TRUE(removed.body.is_null());
  EXPECT_EQ(api.remove(ann, "note-1-abcdef").status, 404);
  // An id with a space fails the id check before any lookup, so it answers 400 rather than 404.
  EXPECT_EQ(api.remove(ann, "bad id").status, 400);
  EXPECT_EQ(listed(ann), json::array());
}

TEST_F(NotesApiTest, BadBodiesAreRefusedAndChangeNothing) {
  ASSERT_EQ(api.create(ann, R"({"id":"note-1-abcdef","title":"kept"})").status, 200);
  // A value nested a hundred arrays deep, refused as bad input.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // In order: an unterminated object, an array, a bare string, an unknown member, a string where a
  // boolean belongs, deep nesting, and a byte that is not valid UTF-8.
  for (const std::string body :
       {std::string("{"), std::string("[]"), std::string("\"x\""),
        std::string(R"({"title":"x","extra":1})"), std::string(R"({"trashed":"false"})"),
        R"({"publishedMetadata":)" + deep + "}", std::string("{\"title\":\"\xff\"}")}) {
    const Reply reply = api.update(ann, "note-1-abcdef", body);
    EXPECT_EQ(reply.status, 400) << body;
    EXPECT_TRUE(reply.body.contains("error")) << body;
  }
  EXPECT_EQ(api.update(ann, "bad id", "{}").status, 400);
  // None of the refused bodies touched the stored row.
  EXPECT_EQ(listed(ann)[0]["title"], "kept");
}

TEST_F(NotesApiTest, KeyRecordIsMissingUntilPutThenReturnedInCanonicalForm) {
  EXPECT_EQ(api.get_key_record(ann).status, 404);
  // Members out of order, with spaces between them.
  const std::string sent =
      R"({ "wrappedDek": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",)"
      R"( "iterations": 600000, "salt": "AAAAAAAAAAAAAAAAAAAAAA==", "iv": "AAAAAAAAAAAAAAAA" })";
  // The same record with members sorted by name and no whitespace.
  const std::string canonical =
      R"({"iterations":600000,"iv":"AAAAAAAAAAAAAAAA","salt":"AAAAAAAAAAAAAAAAAAAAAA==",)"
      R"("wrappedDek":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})";
  const Reply put = api.put_key_record(ann, sent);
  ASSERT_EQ(put.status, 200);
  // The reply carries the stored text as is, so it matches byte for byte.
  EXPECT_EQ(put.raw_json, canonical);
  const Reply got = api.get_key_record(ann);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.raw_json, canonical);
  // Key records belong to one user: bob still has none.
  EXPECT_EQ(api.get_key_record(bob).status, 404);
}

TEST_F(NotesApiTest, KeyRecordShapeIsChecked) {
  const json good = {{"salt", "AAAAAAAAAAAAAAAAAAAAAA=="},
                     {"iv", "AAAAAAAAAAAAAAAA"},
                     {"wrappedDek", std::string(64, 'A')},
                     {"iterations", 600000}};
  const struct {
    const char* field;
    json value;
  } cases[] = {
      {"salt", "AAAA"},  {"salt", 16},        {"iv", "not base64!"},    {"wrappedDek", "AAAA"},
      {"iterations", 0}, {"iterations", 1.5}, {"iterations", "600000"}, {"extra", true},
  };
  // Each case starts from the good record and changes or adds exactly one member, so the refusal
  // comes from that member alone.
  for (const auto& c : cases) {
    json record = good;
    record[c.field] = c.value;
    EXPECT_EQ(api.put_key_record(ann, record.dump()).status, 400) << record.dump();
  }
  json missing = good;
  missing.erase("iv");
  EXPECT_EQ(api.put_key_record(ann, missing.dump()).status, 400);
  // A member named twice is refused, whichever value it has.
  std::string twice = good.dump();
  // Inserting right after the opening brace repeats a member the record already has, here with a
  // different value.
  twice.insert(1, R"("iterations":1,)");
  EXPECT_EQ(api.put_key_record(ann, twice).status, 400) << twice;
  std::string same = good.dump();
  // Here the repeated member has the same value, and it is still refused.
  same.insert(1, R"("iv":"AAAAAAAAAAAAAAAA",)");
  EXPECT_EQ(api.put_key_record(ann, same).status, 400) << same;
  // Every put above was refused, so no record was ever stored.
  EXPECT_EQ(api.get_key_record(ann).status, 404);
}

}  // namespace
}  // namespace tindral
