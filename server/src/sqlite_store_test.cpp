/*
 * Tests SqliteStore against a fresh database file in a temporary folder for each test, with two
 * users created in SetUp. They cover how upsert_note fills defaults, keeps fields a patch leaves
 * out and stamps updatedAt. They also check that ids and quotas belong to each user, that
 * each_note lists from one view while writes go on, and that purge_expired removes expired
 * sessions and spent tickets. The last test brings a database in the earlier layout, where note
 * ids were unique across all users, up to date and checks that no row is lost. Reads go through
 * all_notes, which collects what each_note hands out, newest first.
 */
#include "sqlite_store.h"

#include <gtest/gtest.h>

#include "clock.h"
#include "test_support.h"

namespace tindral {
namespace {

using testing::all_notes;

// The clock value every write uses unless a test passes its own; tests add a few milliseconds to
// it to order their writes.
constexpr int64_t kNow = 1'767'225'600'000;

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a new file, so no rows carry over between tests, and both users exist before
    // any note is written.
    store = std::make_unique<SqliteStore>(dir.file("test.db"));
    ASSERT_TRUE(store->create_user({"user_a", "a@example.com", "Ann", "hash"}).ok());
    ASSERT_TRUE(store->create_user({"user_b", "b@example.com", "", "hash"}).ok());
  }

  Result<NoteRow, UpsertRefusal> write(const std::string& user, const std::string& id,
                                       NotePatch patch, int64_t now = kNow,
                                       std::optional<WriteBase> base = std::nullopt) {
    // For any field the patch leaves unnamed, the defaults give a created note an empty title,
    // category "uncategorized" and author "Ann"; with no base the write is unconditional.
    return store->upsert_note(user, id, patch, {"", "uncategorized", "Ann"}, now, base);
  }

  testing::TempDir dir;
  std::unique_ptr<SqliteStore> store;
};

TEST_F(SqliteStoreTest, UpsertCreatesWithDefaultsThenUpdatesOnlyNamedFields) {
  NotePatch create;
  create.title = "enc:v1:title";
  // Assigning an optional that holds a string sets the thumbnail; the second write assigns an
  // empty one to clear it, and a patch that leaves the field alone keeps what is stored.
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
  // Only trashed and thumbnailUrl are named, so the title stays, createdAt keeps the first write's
  // stamp and updatedAt moves to kNow + 50.
  row = write("user_a", "note-1-aaaaaa", trash, kNow + 50);
  ASSERT_TRUE(row.ok());
  EXPECT_EQ(row->title, "enc:v1:title");
  EXPECT_TRUE(row->trashed);
  EXPECT_FALSE(row->thumbnailUrl.has_value());
  EXPECT_EQ(row->createdAt, format_iso_ms(kNow));
  EXPECT_EQ(row->updatedAt, format_iso_ms(kNow + 50));

  const auto rows = all_notes(*store, "user_a");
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
    // A fixed width keeps the string comparison above in the same order as the times.
    EXPECT_EQ(row->updatedAt.size(), 24u);
    previous = row->updatedAt;
  }
  EXPECT_EQ(previous, format_iso_ms(kNow + 3));
}

TEST_F(SqliteStoreTest, EachUsersIdsAreTheirOwn) {
  NotePatch patch;
  patch.title = "mine";
  ASSERT_TRUE(write("user_a", "note-tdl-streaks-v1", patch).ok());
  // user_b has no row with this id, so the delete answers false and leaves user_a's row alone.
  EXPECT_FALSE(store->delete_note("user_b", "note-tdl-streaks-v1"));

  // The same id is a row of its own for the other user, and a "no row yet" create of it
  // sees no row: the first user's row is neither visible nor touched.
  NotePatch theirs;
  theirs.title = "theirs";
  // WriteBase() puts a base of none inside the optional, so this write demands that user_b has no
  // such row; it goes through because user_a's row does not count.
  auto created = write("user_b", "note-tdl-streaks-v1", theirs, kNow + 10, WriteBase());
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(created->createdAt, format_iso_ms(kNow + 10));
  ASSERT_EQ(all_notes(*store, "user_b").size(), 1u);
  EXPECT_EQ(all_notes(*store, "user_b")[0].title, "theirs");

  const auto rows = all_notes(*store, "user_a");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "mine");
  // user_a's stamp is unchanged, so user_b's write did not touch that row.
  EXPECT_EQ(rows[0].updatedAt, format_iso_ms(kNow));
  EXPECT_TRUE(store->delete_note("user_a", "note-tdl-streaks-v1"));
  // A second delete of the same row finds nothing.
  EXPECT_FALSE(store->delete_note("user_a", "note-tdl-streaks-v1"));
  EXPECT_EQ(all_notes(*store, "user_b").size(), 1u);
}

TEST_F(SqliteStoreTest, QuotaRefusesGrowthPastItButAlwaysLetsNotesShrink) {
  // The first store is destroyed before the same file, with the users from SetUp still in it, is
  // opened again under a 1000-byte quota.
  store.reset();
  store = std::make_unique<SqliteStore>(dir.file("test.db"), StoreLimits{1000});
  NotePatch big;
  big.content = std::string(600, 'x');
  ASSERT_TRUE(write("user_a", "note-1", big).ok());
  // Two notes with 600-byte contents together pass 1000 bytes, so the second is refused and no row
  // is added.
  auto refused = write("user_a", "note-2", big, kNow + 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, StoreError::kOverQuota);
  EXPECT_EQ(all_notes(*store, "user_a").size(), 1u);
  // Another user's quota is their own.
  EXPECT_TRUE(write("user_b", "note-2", big, kNow + 1).ok());

  // Shrinking one note makes room; deleting one gives its bytes back.
  NotePatch small;
  small.content = "x";
  // Shrinking note-1 to one byte makes room for a 600-byte note-2; a 600-byte note-3 beside it is
  // refused until deleting note-2 gives its bytes back.
  ASSERT_TRUE(write("user_a", "note-1", small, kNow + 2).ok());
  ASSERT_TRUE(write("user_a", "note-2", big, kNow + 3).ok());
  ASSERT_FALSE(write("user_a", "note-3", big, kNow + 4).ok());
  ASSERT_TRUE(store->delete_note("user_a", "note-2"));
  EXPECT_TRUE(write("user_a", "note-3", big, kNow + 5).ok());
}

TEST_F(SqliteStoreTest, ListingSeesOneSnapshotWhileWritesGoOn) {
  // An empty patch creates each row from the defaults alone.
  for (const char* id : {"note-1", "note-2", "note-3"}) ASSERT_TRUE(write("user_a", id, {}).ok());
  std::vector<std::string> seen;
  int64_t now = kNow + 10;
  // The visitor writes through the same store while the listing is under way, rewriting the row
  // just seen and adding a new one each time.
  store->each_note("user_a", [&](NoteRow&& row) {
    seen.push_back(row.id);
    NotePatch patch;
    patch.content = "moved";
    EXPECT_TRUE(write("user_a", row.id, patch, ++now).ok());  // writers are not blocked
    EXPECT_TRUE(write("user_a", "note-new-" + row.id, patch, ++now).ok());
    return true;
  });
  // Only the three rows present when the listing began are seen, not the three added during it,
  // yet all six are stored afterwards.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(all_notes(*store, "user_a").size(), 6u);
}

TEST_F(SqliteStoreTest, PurgeRemovesExpiredAndUsedSessionsAndTickets) {
  // A session or ticket that expires exactly at kNow counts as expired when purged at kNow.
  store->create_session("old", "user_a", kNow);
  store->create_session("live", "user_a", kNow + 1000);
  store->create_ticket("old-ticket", "user_a", kNow);
  store->create_ticket("used-ticket", "user_a", kNow + 1000);
  store->create_ticket("live-ticket", "user_a", kNow + 1000);
  // Redeeming marks the ticket used, so the purge removes it even though it has not expired.
  ASSERT_TRUE(store->redeem_ticket("used-ticket", kNow).has_value());
  store->purge_expired(kNow);

  // A second connection counts rows directly because Store has no count method; count answers -1
  // when the query yields no row.
  Database db(dir.file("test.db"));
  auto count = [&db](const char* sql) {
    auto s = db.prepare(sql);
    return s.step() ? s.int64(0) : -1;
  };
  EXPECT_EQ(count("SELECT count(*) FROM sessions"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM tickets"), 1);
  // The rows that are left still work through the store: the live session resolves and the live
  // ticket can be redeemed.
  EXPECT_EQ(store->session_user("live", kNow), "user_a");
  EXPECT_EQ(store->redeem_ticket("live-ticket", kNow), "user_a");
}

// A database as the service wrote it before note ids were per user.
TEST(SqliteStoreMigrationTest, ADatabaseOfTheFirstLayoutKeepsEveryNoteAndGetsPerUserIds) {
  testing::TempDir dir;
  {
    // The old layout makes notes.id the key across all users and has no size_bytes column; the
    // inner scope destroys this Database before SqliteStore opens the file.
    Database old(dir.file("old.db"));
    old.exec(R"sql(
      CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,
        full_name TEXT NOT NULL, password_hash TEXT NOT NULL);
      CREATE TABLE sessions (digest BLOB PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),
        expires_ms INTEGER NOT NULL);
      CREATE TABLE tickets (digest BLOB PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),
        expires_ms INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
      CREATE TABLE notes (id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),
        title TEXT NOT NULL, content TEXT NOT NULL, category TEXT NOT NULL, author TEXT NOT NULL,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL, updated_ms INTEGER NOT NULL,
        thumbnail_url TEXT, published_slug TEXT, published_updated_at TEXT,
        published_collection TEXT, published_metadata TEXT NOT NULL DEFAULT 'null',
        is_published INTEGER, trashed INTEGER NOT NULL DEFAULT 0);
      CREATE INDEX notes_by_user ON notes(user_id, updated_ms);
      CREATE TABLE key_records (user_id TEXT PRIMARY KEY REFERENCES users(id),
        record TEXT NOT NULL);
      CREATE TABLE feedback (identifier TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),
        type TEXT NOT NULL, payload TEXT NOT NULL, created_at TEXT NOT NULL);
      INSERT INTO users VALUES ('user_a', 'a@example.com', 'Ann', 'h'),
                               ('user_b', 'b@example.com', '', 'h');
      INSERT INTO notes VALUES
        ('note-tdl-streaks-v1', 'user_a', 'streaks', '{"days":3}', 'uncategorized', 'Ann',
         '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.005Z', 1767225600005,
         'https://example.com/t.png', NULL, NULL, NULL, '{"tags":["a"]}', 1, 0),
        ('note-2', 'user_a', 'two', 'body', 'work', 'Ann',
         '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.001Z', 1767225600001,
         NULL, NULL, NULL, NULL, 'null', NULL, 1),
        ('note-3', 'user_b', 'three', 'b', 'uncategorized', 'b@example.com',
         '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.002Z', 1767225600002,
         NULL, NULL, NULL, NULL, 'null', NULL, 0);
      INSERT INTO key_records VALUES ('user_a', '{"iterations":1}');
    )sql");
  }
  // Opening the store brings the file up to date; the checks below show that every column of the
  // rows survives.
  SqliteStore store(dir.file("old.db"));
  const auto ann = all_notes(store, "user_a");
  ASSERT_EQ(ann.size(), 2u);
  // Rows come newest first: note-tdl-streaks-v1 has the larger updated_ms, so it comes before
  // note-2.
  EXPECT_EQ(ann[0].id, "note-tdl-streaks-v1");
  EXPECT_EQ(ann[0].content, R"({"days":3})");
  EXPECT_EQ(ann[0].updatedAt, "2026-01-01T00:00:00.005Z");
  EXPECT_EQ(ann[0].thumbnailUrl, "https://example.com/t.png");
  EXPECT_EQ(ann[0].publishedMetadata, (nlohmann::json{{"tags", {"a"}}}));
  EXPECT_EQ(ann[0].isPublished, true);
  EXPECT_EQ(ann[1].id, "note-2");
  EXPECT_TRUE(ann[1].trashed);
  EXPECT_EQ(all_notes(store, "user_b").size(), 1u);
  EXPECT_EQ(store.key_record("user_a"), R"({"iterations":1})");

  // Each row's size for the quota is counted as writes count it.
  {
    Database db(dir.file("old.db"));
    auto sizes =
        db.prepare("SELECT id, size_bytes FROM notes WHERE user_id = 'user_a' ORDER BY id");
    // The query orders by id, where "note-2" sorts before "note-tdl-streaks-v1", so the
    // newest-first list is walked in reverse.
    for (const NoteRow& row : {ann[1], ann[0]}) {
      ASSERT_TRUE(sizes.step());
      EXPECT_EQ(sizes.text(0), row.id);
      // Each migrated size must equal stored_bytes of the row, the same figure writes use for the
      // quota.
      EXPECT_EQ(sizes.int64(1), stored_bytes(row));
    }
  }

  // The id another user already had is now free for this one, and stamps keep increasing.
  NotePatch patch;
  patch.title = "bob's streaks";
  // user_b can now take an id user_a already uses, which the old single-key layout could not hold;
  // the {} base makes the write unconditional.
  ASSERT_TRUE(
      store.upsert_note("user_b", "note-tdl-streaks-v1", patch, {"", "u", "b"}, 0, {}).ok());
  const auto moved =
      store.upsert_note("user_a", "note-tdl-streaks-v1", patch, {"", "u", "a"}, 0, {});
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->updatedAt, "2026-01-01T00:00:00.006Z");
  EXPECT_EQ(moved->content, R"({"days":3})");
}

}  // namespace
}  // namespace tindral
