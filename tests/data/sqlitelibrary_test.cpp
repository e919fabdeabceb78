// SQLite keeps no memory statistics in a process that made a connection
// first: reads through the driver allocate without SQLite's memory lock.

#include "data/odbc.h"
#include "data/query.h"
#include "data/sqlitelibrary.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

TEST(SqliteLibrary, TheFirstConnectionLeavesSQLiteWithoutMemoryStatistics) {
    // Nothing in this process used SQLite before the connection object.
    Odbc db;
    EXPECT_TRUE(SqliteLibrary::keepNoMemoryStatistics());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    db.connect("Driver=SQLite3;Database=" + dir.filePath("list.db").toStdString() +
               ";Timeout=1500");
    Query q;
    db.link(&q);
    q.execSQL("create table t (ID integer primary key, NAME varchar(30))");
    for (int i = 1; i <= 50; ++i)
        q.execSQL("insert into t values(" + std::to_string(i) + ",'name " + std::to_string(i) +
                  "')");
    db.commit();
    q.execSQL("select ID,NAME from t order by ID");
    int rows = 0;
    while (q.next())
        rows += q.text("NAME") == "name " + std::to_string(rows + 1);
    EXPECT_EQ(rows, 50);
    // With statistics every allocation of the driver would have been counted.
    EXPECT_EQ(sqlite3_memory_used(), 0);
    // Asked again, once SQLite runs, the setting still holds.
    EXPECT_TRUE(SqliteLibrary::keepNoMemoryStatistics());
    db.unlink(&q);
}
