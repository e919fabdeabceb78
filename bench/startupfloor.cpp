// The floor of the start-up bench: a bare Qt program that reads one
// statement through the engine's own library (the SQLite C API or libpq),
// shows a window that paints the first 10 rows as text, and writes the
// moment its first painting ended (CLOCK_MONOTONIC nanoseconds) to a file.
//
//   startupfloor sqlite|postgresql <database file | libpq connection> <sql> <mark file>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows readSqlite(const char* path, const char* sql) {
    Rows rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // The statement is prepared only if the open succeeded; otherwise it stays null, which
    // sqlite3_finalize accepts. Either failure is printed and leaves the result empty.
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                // The text belongs to SQLite and is valid only until the next step, so it is
                // copied. An SQL NULL comes as a null pointer and becomes an empty string.
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
    } else {
        std::fprintf(stderr, "startupfloor: %s\n", sqlite3_errmsg(db));
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

Rows readPostgres(const char* connection, const char* sql) {
    Rows rows;
    PGconn* conn = PQconnectdb(connection);
    PGresult* result = PQexec(conn, sql);
    // A failed connection needs no check of its own: its result does not have this status either,
    // so it ends in the error branch below.
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(result); ++r) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < PQnfields(result); ++c)
                row.emplace_back(PQgetvalue(result, r, c),
                                 static_cast<std::size_t>(PQgetlength(result, r, c)));
        }
    } else {
        std::fprintf(stderr, "startupfloor: %s\n", PQerrorMessage(conn));
    }
    PQclear(result);
    PQfinish(conn);
    return rows;
}

void writeMark(const char* file) {
    // The clock is read before the file is touched, so writing it is not counted. CLOCK_MONOTONIC
    // is shared by all processes, which lets startup_bench subtract its own start time; 12 s and 5
    // ns are written as 12000000005.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string text =
        std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

// Ten rows of the result, each its columns side by side.
class TenRows : public QWidget {
public:
    TenRows(Rows rows, const char* mark) : rows_(std::move(rows)), mark_(mark) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const int height = fontMetrics().height() + 4;
        for (std::size_t r = 0; r < rows_.size() && r < 10; ++r) {
            int x = 2;
            for (const std::string& value : rows_[r]) {
                const QRect cell(x, static_cast<int>(r) * height, 100, height);
                painter.drawRect(cell);
                painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 QString::fromStdString(value));
                x += 100;
            }
        }
        // A timer of 0 fires once control is back in the event loop, after this painting has
        // ended. The flag is set at once so that a second paint event cannot write a later mark.
        if (!marked_) {
            marked_ = true;
            QTimer::singleShot(0, this, [this] { writeMark(mark_); });
        }
    }

private:
    Rows rows_;
    // Only the pointer is kept; it comes from argv, which lives as long as the program.
    const char* mark_;
    bool marked_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: startupfloor sqlite|postgresql <target> <sql> <mark>\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::string engine = argv[1];
    // The rows are read before the window exists, so the mark includes the whole read. Any engine
    // name other than sqlite goes to libpq.
    Rows rows = engine == "sqlite" ? readSqlite(argv[2], argv[3]) : readPostgres(argv[2], argv[3]);
    TenRows window(std::move(rows), argv[4]);
    window.resize(1200, 800);
    window.show();
    // The event loop delivers the paint event and the timer. The program stays open after its mark
    // until it is ended from outside; startup_bench terminates it.
    return QApplication::exec();
}
