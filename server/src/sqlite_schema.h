// The SQLite database's tables, brought up to date in place: each migration runs once, in its
// own transaction, and the database's user_version records how many have run.
#pragma once

#include "sqlite_db.h"

namespace tindral {

// The user_version of a database with every migration applied.
int sqlite_schema_version();

// Applies the migrations the database has not had yet. Throws std::runtime_error on failure,
// leaving the database at the last migration that completed.
void migrate_sqlite_schema(Database& db);

}  // namespace tindral
