#include "data/sqlitelibrary.h"

#include <sqlite3.h>

namespace SqliteLibrary {

bool keepNoMemoryStatistics() {
    // Asked once: SQLite allows the setting only before it starts, and a
    // refused call must not be repeated for every connection.
    static const bool kept = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    return kept;
}

} // namespace SqliteLibrary
