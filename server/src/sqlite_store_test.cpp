#include "sqlite_store.h"

#include <gtest/gtest.h>

#include "clock.h"
#include "test_support.h"

namespace tindral {
namespace {

constexpr int64_t kNow = 1'767'225'600'000;

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_unique<SqliteStore>(dir.file("test.db"));
    ASSERT_TRUE(store->create_user({"user_a", "a@example.com", "Ann", "hash"}).ok());
    ASSERT_TRUE(store->create_user({"user_b", "b@example.com", "", "hash"}).ok());
  }

  Result<NoteRow, UpsertRefusal> write(const std::string& user, const std::string& id,
                                       NotePatch patch, int64_t now = kNow,
                                       std::optional<WriteBase> base = std::nullopt) {
    return store->upsert_note(user, id, patch, {"", "uncategorized", "Ann"}, now, base);
  }

  testing::TempDir dir;
  std::unique_ptr<SqliteStore> store;
};

TEST_F(SqliteStoreTest, UpsertCreatesWithDefaultsThenUpdatesOnlyNamedFields) {
  NotePatch create;
  create.title = "enc:v1:title";
  create.thumbnailUrl = std::optional<std::string>("https://example.com/a.png");
  auto row = write("user_a", "note-1-aaaaaa", create);
  ASSERT_TRUE(row.ok());
  EXPECT_EQ(row->category, "uncategorized");
  EXPECT_EQ(row->author, "Ann");
  EXPECT_EQ(row->createdAt, format_iso_ms(kNow));
  EXPECT_EQ(row->updatedAt, format_iso_ms(kNow));

  NotePatch trash;
  trash.trashed = true;
  trash.thumbnailUrl = std::optional<std::string>();  // explicit null clears it
  row = write("user_a", "note-1-aaaaaa", trash, kNow + 50);
  ASSERT_TRUE(row.ok());
  EXPECT_EQ(row->title, "enc:v1:title");
  EXPECT_TRUE(row->trashed);
  EXPECT_FALSE(row->thumbnailUrl.has_value());
  EXPECT_EQ(row->createdAt, format_iso_ms(kNow));
  EXPECT_EQ(row->updatedAt, format_iso_ms(kNow + 50));

  const auto rows = store->list_notes("user_a");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].trashed);  // the list keeps trashed rows
}

TEST_F(SqliteStoreTest, StampsStrictlyIncreaseEvenWithinOneMillisecondOrABackwardClock) {
  std::string previous;
  // Three writes in the same millisecond, then one with the clock set back a second.
  for (const int64_t now : {kNow, kNow, kNow, kNow - 1000}) {
    NotePatch patch;
    patch.content = "edit";
    auto row = write("user_a", "note-1-bbbbbb", patch, now);
    ASSERT_TRUE(row.ok());
    EXPECT_GT(row->updatedAt, previous);
    EXPECT_EQ(row->updatedAt.size(), 24u);
    previous = row->updatedAt;
  }
  EXPECT_EQ(previous, format_iso_ms(kNow + 3));
}

TEST_F(SqliteStoreTest, AnotherUsersNoteIsNeitherVisibleNorWritableNorDeletable) {
  NotePatch patch;
  patch.title = "mine";
  ASSERT_TRUE(write("user_a", "note-1-cccccc", patch).ok());

  NotePatch intrusion;
  intrusion.title = "theirs";
  auto taken = write("user_b", "note-1-cccccc", intrusion, kNow + 10);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().kind, StoreError::kIdTaken);
  EXPECT_FALSE(taken.error().current.has_value());  // another user's row never comes back
  // A base names no other user's row either.
  auto based =
      write("user_b", "note-1-cccccc", intrusion, kNow + 10, WriteBase(format_iso_ms(kNow)));
  ASSERT_FALSE(based.ok());
  EXPECT_EQ(based.error().kind, StoreError::kIdTaken);
  EXPECT_FALSE(store->delete_note("user_b", "note-1-cccccc"));
  EXPECT_TRUE(store->list_notes("user_b").empty());

  const auto rows = store->list_notes("user_a");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "mine");
  EXPECT_EQ(rows[0].updatedAt, format_iso_ms(kNow));
  EXPECT_TRUE(store->delete_note("user_a", "note-1-cccccc"));
  EXPECT_FALSE(store->delete_note("user_a", "note-1-cccccc"));
}

TEST_F(SqliteStoreTest, ConditionalWriteHappensOnlyAtItsBase) {
  NotePatch first;
  first.content = "one";
  const auto created = write("user_a", "note-1-dddddd", first, kNow, WriteBase());
  ASSERT_TRUE(created.ok());
  const std::string seen = created->updatedAt;

  NotePatch other;
  other.content = "two";
  ASSERT_TRUE(write("user_a", "note-1-dddddd", other, kNow + 10, WriteBase(seen)).ok());

  // Both a write based on the older stamp and a second "no row yet" create are refused with
  // the stored row, and change nothing.
  NotePatch late;
  late.content = "three";
  for (const WriteBase& base : {WriteBase(seen), WriteBase()}) {
    const auto refused = write("user_a", "note-1-dddddd", late, kNow + 20, base);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, StoreError::kStale);
    ASSERT_TRUE(refused.error().current.has_value());
    EXPECT_EQ(refused.error().current->content, "two");
    EXPECT_EQ(refused.error().current->updatedAt, format_iso_ms(kNow + 10));
  }
  EXPECT_EQ(store->list_notes("user_a")[0].content, "two");

  // A row deleted meanwhile is created again by a based write; no base writes as before.
  ASSERT_TRUE(store->delete_note("user_a", "note-1-dddddd"));
  ASSERT_TRUE(write("user_a", "note-1-dddddd", late, kNow + 30, WriteBase(seen)).ok());
  const auto plain = write("user_a", "note-1-dddddd", other, kNow + 40);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->content, "two");
}

TEST_F(SqliteStoreTest, TicketsRedeemOnceAndExpire) {
  store->create_ticket("digest-1", "user_a", kNow + 1000);
  store->create_ticket("digest-2", "user_a", kNow + 1000);
  EXPECT_EQ(store->redeem_ticket("digest-1", kNow), "user_a");
  EXPECT_FALSE(store->redeem_ticket("digest-1", kNow).has_value());
  EXPECT_FALSE(store->redeem_ticket("digest-2", kNow + 1000).has_value());
  EXPECT_FALSE(store->redeem_ticket("unknown", kNow).has_value());
}

TEST_F(SqliteStoreTest, DataSurvivesReopening) {
  NotePatch patch;
  patch.publishedMetadata = nlohmann::json{{"tags", {"a", "b"}}};
  ASSERT_TRUE(write("user_a", "note-1-dddddd", patch).ok());
  store->put_key_record("user_a", R"({"iterations":600000})");
  store->create_session("session", "user_a", kNow + 1000);
  store.reset();

  SqliteStore reopened(dir.file("test.db"));
  const auto rows = reopened.list_notes("user_a");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].publishedMetadata, (nlohmann::json{{"tags", {"a", "b"}}}));
  EXPECT_EQ(reopened.key_record("user_a"), R"({"iterations":600000})");
  EXPECT_EQ(reopened.session_user("session", kNow), "user_a");
  EXPECT_FALSE(reopened.session_user("session", kNow + 1000).has_value());
  EXPECT_FALSE(reopened.create_user({"user_c", "a@example.com", "", "hash"}).ok());
}

}  // namespace
}  // namespace tindral
