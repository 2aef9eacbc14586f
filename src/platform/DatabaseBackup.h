#pragma once

struct sqlite3;
struct sqlite3_backup;

namespace platform {

class Database;

// Begins SQLite's online backup of the file of `source` into `destination`, to be stepped and
// finished on another thread: the connection serialises its calls, its own commits reach the
// copy as they land, and a connection closed meanwhile lives on until the backup is finished.
// None when `source` is not connected or the backup cannot begin.
sqlite3_backup* startBackup(Database& source, sqlite3* destination);

}  // namespace platform
