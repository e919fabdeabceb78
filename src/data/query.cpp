#include "data/query.h"

#include "data/odbc.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Memo columns are read up to this many characters.
constexpr SQLULEN memoCharacters = 4095;
// Bytes of UTF-8 per character, and of UTF-16 (a surrogate pair).
constexpr SQLLEN bytesPerCharacter = 4;
// Areas in the row buffer start at multiples of this, so that the
// length/indicator words and the numeric values are aligned.
constexpr std::size_t areaAlignment = 8;

// Rounds up to the next multiple of 8: 13 gives 16, 16 stays 16, 0 stays 0.
std::size_t aligned(std::size_t n) {
    return (n + areaAlignment - 1) / areaAlignment * areaAlignment;
}

// Shows the wait cursor while the database works, when there is a screen.
class WaitCursor {
public:
    // The cast gives null without an application object or with a console-only one, where an
    // override cursor cannot be set. The answer is kept so that the destructor restores exactly
    // what was set here.
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    // Override cursors form a stack; a copy would pop it once too often.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

// Characters a text column delivers: its size, memo columns (and columns of
// unknown or huge size) up to memoCharacters.
SQLULEN characterLimit(SQLSMALLINT sqlType, SQLULEN size) {
    // bufferFor sizes the buffer with this limit and asText cuts the text to it, so both must keep
    // using the same function.
    if (sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR || size == 0 ||
        size > memoCharacters)
        return memoCharacters;
    return size;
}

// Buffer length and C type of a column by its SQL type; 0 = not bound.
void bufferFor(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT& cType, SQLLEN& length) {
    cType = 0;
    length = 0;
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
        cType = SQL_C_CHAR;
        length = static_cast<SQLLEN>(characterLimit(sqlType, size)) * bytesPerCharacter + 1;
        break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        cType = SQL_C_WCHAR;
        length = static_cast<SQLLEN>(characterLimit(sqlType, size)) * bytesPerCharacter +
                 static_cast<SQLLEN>(sizeof(SQLWCHAR));
        break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        // Digits, sign, decimal point and the terminating zero.
        cType = SQL_C_CHAR;
        length = static_cast<SQLLEN>(std::min<SQLULEN>(size, 1000)) + 3;
        break;
    case SQL_INTEGER:
        // SQLite reports its 64-bit INTEGER as SQL_INTEGER: a file size of
        // several GiB must read back whole.
        cType = SQL_C_SBIGINT;
        length = sizeof(SQLBIGINT);
        break;
    case SQL_SMALLINT:
        cType = SQL_C_SSHORT;
        length = sizeof(SQLSMALLINT);
        break;
    case SQL_REAL:
        cType = SQL_C_FLOAT;
        length = sizeof(SQLREAL);
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        cType = SQL_C_DOUBLE;
        length = sizeof(SQLDOUBLE);
        break;
    case SQL_BIGINT:
        cType = SQL_C_SBIGINT;
        length = sizeof(SQLBIGINT);
        break;
    case SQL_TINYINT:
        cType = SQL_C_STINYINT;
        length = sizeof(SQLSCHAR);
        break;
    case SQL_BIT:
        cType = SQL_C_BIT;
        length = sizeof(SQLCHAR);
        break;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        cType = SQL_C_TYPE_DATE;
        length = sizeof(SQL_DATE_STRUCT);
        break;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        cType = SQL_C_TYPE_TIME;
        length = sizeof(SQL_TIME_STRUCT);
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        cType = SQL_C_TYPE_TIMESTAMP;
        length = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
    default:
        if (sqlType >= SQL_INTERVAL_YEAR && sqlType <= SQL_INTERVAL_MINUTE_TO_SECOND) {
            cType = sqlType; // the C interval codes equal the SQL ones
            length = sizeof(SQL_INTERVAL_STRUCT);
        }
        break;
    }
}

// Drops an incomplete UTF-8 sequence at the end (a text cut by its buffer).
void trimIncompleteUtf8(std::string& s) {
    std::size_t i = s.size();
    std::size_t continuation = 0;
    // Steps back over continuation bytes (10xxxxxx), at most the three that a four-byte character
    // can have, to reach the byte that leads them.
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80 && continuation < 3) {
        --i;
        ++continuation;
    }
    if (i == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    std::size_t expected = 1;
    if ((lead & 0xE0) == 0xC0)
        expected = 2;
    else if ((lead & 0xF0) == 0xE0)
        expected = 3;
    else if ((lead & 0xF8) == 0xF0)
        expected = 4;
    // Example: a text ending in E2 82 has a lead that expects 3 bytes but only 2 are there, so
    // both go. A complete character or plain ASCII at the end stays.
    if (lead >= 0x80 && continuation + 1 < expected)
        s.resize(i - 1);
}

// Cuts a UTF-8 text to at most limit characters.
void cutCharacters(std::string& s, SQLULEN limit) {
    if (s.size() <= limit)
        return; // no more characters than bytes
    SQLULEN count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == limit) {
                s.resize(i);
                return;
            }
            ++count;
        }
    }
}

std::string utf16ToUtf8(const SQLWCHAR* p, std::size_t units) {
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = p[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < units && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The second unit is consumed here, hence the extra step of i.
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00u);
                ++i;
            } else {
                break; // a pair cut by the buffer
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low half on its own has no valid UTF-8 form and becomes the replacement character.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "1.2500" -> "1.25", "10.0000" -> "10", "-0.0000" -> "0". The texts are
// brought into form where they stand, so that a list's cells keep their room.
void makePlainDecimal(std::string& s) {
    if (s.find('.') != std::string::npos && s.find_first_of("eE") == std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s.empty())
        return;
    if (s == "-0" || s == "-")
        s.assign(1, '0');
    else if (s[0] == '.')
        s.insert(0, 1, '0');
    else if (s.size() > 1 && s[0] == '-' && s[1] == '.')
        s.insert(1, 1, '0');
}

void writeFloat(double v, std::string& out) {
    out.clear();
    if (v == 0) {
        out += '0';
        return;
    }
    char buf[64];
    // The C locale: "." as decimal point.
    const int length = std::snprintf(buf, sizeof buf, "%.15g", v);
    out.append(buf, static_cast<std::size_t>(std::clamp(length, 0, int(sizeof buf) - 1)));
}

// A range reaching past the end of the text is not digits; an empty range counts as digits.
bool isDigits(const std::string& s, std::size_t pos, std::size_t n) {
    for (std::size_t k = pos; k < pos + n; ++k) {
        if (k >= s.size() || !std::isdigit(static_cast<unsigned char>(s[k])))
            return false;
    }
    return true;
}

// A date-time an engine returned as text ("2010-08-15 00:00:00", possibly with
// fractions) in the form a date-time column reads: fractions dropped, the date
// alone at midnight. Other texts stay as they are.
void makeDateTimeForm(std::string& s) {
    if (s.size() < 19 || !isDigits(s, 0, 4) || s[4] != '-' || !isDigits(s, 5, 2) || s[7] != '-' ||
        !isDigits(s, 8, 2) || (s[10] != ' ' && s[10] != 'T') || !isDigits(s, 11, 2) ||
        s[13] != ':' || !isDigits(s, 14, 2) || s[16] != ':' || !isDigits(s, 17, 2))
        return;
    if (s.size() > 19 && (s[19] != '.' || !isDigits(s, 20, s.size() - 20)))
        return;
    if (s.compare(11, 8, "00:00:00") == 0) {
        s.resize(10);
        return;
    }
    s[10] = ' ';
    s.resize(19);
}

// Requires digits on both sides of a single point: "10.0" and "-2.50" qualify, while "10", ".5"
// and "1.2.3" do not.
bool isDecimalText(const std::string& s) {
    std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    const std::size_t point = s.find('.', i);
    if (point == std::string::npos || point == i || point + 1 == s.size())
        return false;
    return isDigits(s, i, point - i) && isDigits(s, point + 1, s.size() - point - 1);
}

// SQLite hands computed values (aggregates, expressions) over as text: a
// date-time as "2010-08-15 00:00:00", a real as "10.0". They read as the
// columns of those types read.
void makeComputedForm(std::string& s) {
    if (isDecimalText(s))
        makePlainDecimal(s);
    else
        makeDateTimeForm(s);
}

// Fixed-width digits without the cost of a format string: a date-time is
// read for every entry of the plan.
char* putDigits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// Appends "first<separator>second<separator>third" with first firstWidth
// digits wide and the others two; values out of those widths go through the
// format.
void appendThreeParts(std::string& out, int first, int firstWidth, char separator, int second,
                      int third) {
    const int firstLimit = firstWidth == 4 ? 9999 : 99;
    if (first < 0 || first > firstLimit || second < 0 || second > 99 || third < 0 || third > 99) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%0*d%c%02d%c%02d", firstWidth, first, separator, second,
                      separator, third);
        out += buf;
        return;
    }
    char buf[10];
    char* p = putDigits(buf, first, firstWidth);
    *p++ = separator;
    p = putDigits(p, second, 2);
    *p++ = separator;
    p = putDigits(p, third, 2);
    out.append(buf, p);
}

void appendDate(std::string& out, int year, int month, int day) {
    appendThreeParts(out, year, 4, '-', month, day);
}

void appendTime(std::string& out, int hour, int minute, int second) {
    appendThreeParts(out, hour, 2, ':', minute, second);
}

template <typename T> void writeInteger(T v, std::string& out) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec == std::errc())
        out.assign(buf, end);
    else
        out.clear();
}

// The SQLite driver keeps every value as text and would parse integers and
// date-times only for them to be written as text again: such columns are
// fetched as the text SQLite holds and brought into the same form.
enum class StoredText { none, integer, real, dateTime };

StoredText sqliteStoredText(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
        return StoredText::integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return StoredText::real;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return StoredText::dateTime;
    default:
        return StoredText::none;
    }
}

// A real as SQLite writes it ("12.5", "10.0", "1.0e+20") in the form a
// double column reads ("12.5", "10", "1e+20").
void makeRealForm(std::string& s) {
    if (s.find_first_of("eE") != std::string::npos) {
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (end && *end == 0)
            writeFloat(v, s);
        return;
    }
    makePlainDecimal(s);
}

// Room for any integer or real, or a date-time with fractions.
constexpr SQLLEN storedTextBytes = 40;

std::string lowerCase(std::string s) {
    // The cast matters for bytes above 127: passing a negative char to tolower is undefined.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

Query::~Query() {
    try {
        // unlink refuses a query that is not in the list, hence the question first. Nothing may
        // escape from here, because an exception leaving a destructor ends the program.
        if (owner_ && owner_->isLinked(this))
            owner_->unlink(this);
        else
            freeSQL();
    } catch (...) {
        // A failing driver cannot stop the statement object from going.
    }
}

void Query::setConnection(Odbc* owner, SQLHDBC connection) {
    // Only stores the two values. prepSQL allocates a statement only when there is none, so a
    // handle from an earlier connection has to be freed before a new connection is set.
    owner_ = owner;
    connection_ = connection;
}

const Dialect& Query::dialect() const {
    if (!owner_)
        throw DBException("dialect - Query object is not linked");
    return owner_->dialect();
}

void Query::check(SQLRETURN rc) {
    lastResult_ = rc;
    if (owner_)
        owner_->check(rc, SQL_HANDLE_STMT, statement_);
    else
        Odbc::checkResult(rc, SQL_HANDLE_STMT, statement_);
}

int Query::prepSQL(const std::string& sql, unsigned rowArraySize) {
    prepareStatement(sql, rowArraySize);
    return bindVariables();
}

void Query::prepareStatement(const std::string& sql, unsigned rowArraySize) {
    // The next statement after a lost connection connects again.
    if (owner_ && owner_->lost())
        owner_->restore();
    if (connection_ == SQL_NULL_HDBC)
        throw DBException("prepSQL - No connection");
    if (statement_ == SQL_NULL_HSTMT) {
        SQLHSTMT h = SQL_NULL_HSTMT;
        const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, connection_, &h);
        lastResult_ = rc;
        if (owner_)
            owner_->check(rc, SQL_HANDLE_DBC, connection_);
        else
            Odbc::checkResult(rc, SQL_HANDLE_DBC, connection_);
        statement_ = h;
    }
    closeSQL();
    changesData_ = isDataChange(sql);
    rowChange_ = isRowChange(sql);
    check(SQLSetStmtAttr(
        statement_, SQL_ATTR_ROW_ARRAY_SIZE,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(1u, rowArraySize))), 0));
    check(SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0));
    std::string text = sql;
    check(SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(text.data()),
                     static_cast<SQLINTEGER>(text.size())));
}

int Query::bindVariables() {
    SQLSMALLINT count = 0;
    {
        WaitCursor wait;
        check(SQLNumResultCols(statement_, &count));
    }
    if (count == 0)
        return 0;

    columns_.assign(static_cast<std::size_t>(count), Column{});
    SQLULEN accepted = 1;
    check(SQLGetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, &accepted, 0, nullptr));
    rowArraySize_ = std::max<SQLULEN>(1, accepted);
    rowIndex_ = rowArraySize_ - 1;

    const bool sqlite = owner_ && owner_->dialect().isSQLite();
    std::size_t offset = 0;
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        Column& c = columns_[static_cast<std::size_t>(i - 1)];
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT nullable = 0;
        check(SQLDescribeCol(statement_, static_cast<SQLUSMALLINT>(i), name, sizeof name,
                             &nameLength, &c.sqlType, &c.size, &c.digits, &nullable));
        if (nameLength > 255)
            throw DBException("bindVariables - Column name too long");
        c.name = reinterpret_cast<const char*>(name);
        c.lowerName = lowerCase(c.name);
        bufferFor(c.sqlType, c.size, c.cType, c.bufferLength);
        check(SQLColAttribute(statement_, static_cast<SQLUSMALLINT>(i), SQL_DESC_UNSIGNED, nullptr,
                              0, nullptr, &c.isUnsigned));
        // Small unsigned integers read by their flag, as on every engine.
        const bool smallUnsigned =
            c.isUnsigned == SQL_TRUE && (c.sqlType == SQL_SMALLINT || c.sqlType == SQL_TINYINT);
        if (sqlite && !smallUnsigned) {
            const StoredText stored = sqliteStoredText(c.sqlType);
            c.storedInteger = stored == StoredText::integer;
            c.storedReal = stored == StoredText::real;
            c.storedDateTime = stored == StoredText::dateTime;
            if (stored != StoredText::none) {
                c.cType = SQL_C_CHAR;
                c.bufferLength = storedTextBytes;
            }
        }
        c.expression = c.cType == SQL_C_CHAR && !c.storedInteger && !c.storedReal &&
                       !c.storedDateTime && isComputedSQLiteColumn(static_cast<SQLUSMALLINT>(i));
        c.offset = offset;
        if (c.bufferLength != 0) {
            offset += aligned(static_cast<std::size_t>(c.bufferLength) * rowArraySize_);
            offset += aligned(sizeof(SQLLEN) * rowArraySize_);
        }
    }

    rows_.assign(offset, std::byte{0});
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        const Column& c = columns_[static_cast<std::size_t>(i - 1)];
        if (c.bufferLength == 0)
            continue;
        check(SQLBindCol(statement_, static_cast<SQLUSMALLINT>(i), c.cType, valueArea(c),
                         c.bufferLength, indicatorArea(c)));
    }
    columnCount_ = count;
    return count;
}

bool Query::isComputedSQLiteColumn(SQLUSMALLINT column) {
    if (!owner_ || !owner_->dialect().isSQLite())
        return false;
    SQLCHAR table[256] = {};
    SQLSMALLINT length = 0;
    check(SQLColAttribute(statement_, column, SQL_DESC_TABLE_NAME, table, sizeof table, &length,
                          nullptr));
    // A result column that comes straight from a table carries the table's name; for an aggregate
    // or expression the name is empty.
    return table[0] == 0;
}

std::byte* Query::valueArea(const Column& c) {
    return rows_.data() + c.offset;
}

SQLLEN* Query::indicatorArea(const Column& c) {
    // Must mirror the offset arithmetic in bindVariables: the indicators begin after the
    // rounded-up value array.
    return reinterpret_cast<SQLLEN*>(
        rows_.data() + c.offset +
        aligned(static_cast<std::size_t>(c.bufferLength) * rowArraySize_));
}

bool Query::doExecSQL() {
    if (statement_ == SQL_NULL_HSTMT)
        throw DBException("doExecSQL - No query to process");
    if (changesData_ && owner_)
        owner_->beforeDataChange();
    SQLRETURN rc = SQL_SUCCESS;
    {
        WaitCursor wait;
        rc = SQLExecute(statement_);
    }
    lastResult_ = rc;
    if (rc == SQL_NEED_DATA)
        return true;
    if (!changesData_ || !owner_) {
        check(rc);
        return false;
    }
    try {
        check(rc);
    } catch (const DBException&) {
        owner_->afterDataChange(false);
        throw;
    }
    owner_->afterDataChange(true, changedRows());
    return false;
}

// An update or delete whose row count is 0 changed nothing; any other
// statement, and a count the driver cannot tell, counts as a change.
bool Query::changedRows() const {
    if (!rowChange_)
        return true;
    SQLLEN n = -1;
    return !SQL_SUCCEEDED(SQLRowCount(statement_, &n)) || n != 0;
}

int Query::execSQL(const std::string& sql, unsigned rowArraySize) {
    const auto run = [&] {
        prepareStatement(sql, rowArraySize);
        if (changesData_) {
            // A change is described before it runs, so that a statement the
            // server refuses to parse never opens the change.
            const int count = bindVariables();
            if (doExecSQL())
                throw DBException("execSQL - No query parameters allowed");
            return count;
        }
        // A read is described after it ran: the PostgreSQL driver describes a
        // prepared statement that has not run with a round trip of its own.
        if (doExecSQL())
            throw DBException("execSQL - No query parameters allowed");
        return bindVariables();
    };
    try {
        return run();
    } catch (const ConnectionLost&) {
        // A connection found lost with nothing open on it loses nothing: the
        // statement runs again once connected again.
        if (!owner_ || !owner_->lost() || owner_->inChange())
            throw;
    }
    return run();
}

SQLRETURN Query::fetch() {
    SQLRETURN rc = SQL_SUCCESS;
    {
        WaitCursor wait;
        rc = SQLFetch(statement_);
    }
    // Counts every fetch attempt that returns, including the one that finds the end.
    ++fetchCount_;
    lastResult_ = rc;
    if (rc != SQL_NO_DATA)
        check(rc);
    return rc;
}

bool Query::next() {
    if (statement_ == SQL_NULL_HSTMT)
        throw DBException("next - No query to process");
    // With blocks of 10 rows the index runs 0 to 9 and a new block is fetched at each return to 0.
    // With a block size of 1 it is always 0, so every call fetches.
    rowIndex_ = (rowIndex_ + 1) % rowArraySize_;
    bool ended = false;
    if (rowIndex_ == 0)
        ended = fetch() == SQL_NO_DATA;
    // The last block may be short: with 3 of 10 rows filled, index 3 reaches rowsFetched_, and the
    // further fetch reports the end.
    if (!ended && rowIndex_ >= rowsFetched_)
        ended = fetch() == SQL_NO_DATA;
    if (ended) {
        // The end of the data also drops columns and buffer. Values taken from fieldByColumn
        // earlier must not be used any more, and the caller has to stop at the first false.
        closeSQL();
        return false;
    }
    return true;
}

FieldValue Query::fieldByColumn(unsigned column) const {
    if (statement_ == SQL_NULL_HSTMT || columnCount_ == 0)
        throw DBException("fieldByColumn - No query to process");
    FieldValue v;
    // A column number out of range gives a default FieldValue instead of an exception.
    if (column == 0 || column > static_cast<unsigned>(columnCount_))
        return v;
    const Column& c = columns_[column - 1];
    v.column = static_cast<SQLUSMALLINT>(column);
    v.bound = c.bufferLength != 0;
    v.cType = c.cType;
    v.sqlType = c.sqlType;
    v.isUnsigned = c.isUnsigned;
    if (v.bound) {
        // The area functions are not const because bindVariables hands their addresses to the
        // driver for writing; here they are only read.
        auto* self = const_cast<Query*>(this);
        v.indicator = self->indicatorArea(c)[rowIndex_];
        // Points into the row buffer without copying, so the value holds only until the next fetch
        // or closeSQL. In an 81-byte column, row index 2 starts 162 bytes into the value area.
        v.data = self->valueArea(c) + static_cast<std::size_t>(c.bufferLength) * rowIndex_;
    }
    return v;
}

FieldValue Query::fieldByName(const std::string& name) const {
    if (statement_ == SQL_NULL_HSTMT || columnCount_ == 0)
        throw DBException("fieldByName - No query to process");
    // Names match regardless of case. If several columns share a name, the first one wins; an
    // unknown name gives the same result as column 0.
    const std::string wanted = lowerCase(name);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].lowerName == wanted)
            return fieldByColumn(static_cast<unsigned>(i + 1));
    }
    return fieldByColumn(0);
}

std::string Query::columnName(unsigned column) const {
    if (column == 0 || column > columns_.size())
        return {};
    return columns_[column - 1].name;
}

std::string Query::asText(const FieldValue& value) const {
    std::string text;
    readText(value, text);
    return text;
}

void Query::readText(const FieldValue& value, std::string& out) const {
    out.clear();
    if (value.column == 0 || value.indicator == SQL_NULL_DATA || value.data == nullptr)
        return;
    const Column& c = columns_[value.column - 1];
    switch (value.cType) {
    case SQL_C_CHAR: {
        const char* p = static_cast<const char*>(value.data);
        // The indicator holds the whole length, also of a text its buffer cut.
        const std::size_t room = static_cast<std::size_t>(c.bufferLength) - 1;
        const std::size_t length =
            value.indicator >= 0 && static_cast<std::size_t>(value.indicator) < room
                ? static_cast<std::size_t>(value.indicator)
                : strnlen(p, room);
        out.assign(p, length);
        if (c.storedInteger)
            return;
        if (c.storedDateTime)
            return makeDateTimeForm(out);
        if (c.storedReal)
            return makeRealForm(out);
        if (value.sqlType == SQL_NUMERIC || value.sqlType == SQL_DECIMAL)
            return makePlainDecimal(out);
        trimIncompleteUtf8(out);
        cutCharacters(out, characterLimit(c.sqlType, c.size));
        if (c.expression)
            makeComputedForm(out);
        return;
    }
    case SQL_C_WCHAR: {
        const auto* p = static_cast<const SQLWCHAR*>(value.data);
        const std::size_t maxUnits = static_cast<std::size_t>(c.bufferLength) / sizeof(SQLWCHAR);
        std::size_t units = 0;
        while (units < maxUnits && p[units] != 0)
            ++units;
        out = utf16ToUtf8(p, units);
        cutCharacters(out, characterLimit(c.sqlType, c.size));
        return;
    }
    case SQL_C_SLONG: {
        SQLINTEGER v = 0;
        std::memcpy(&v, value.data, sizeof v);
        return writeInteger(v, out);
    }
    case SQL_C_SSHORT: {
        std::int16_t v = 0;
        std::memcpy(&v, value.data, sizeof v);
        if (value.isUnsigned == SQL_TRUE)
            return writeInteger(static_cast<std::uint16_t>(v), out);
        return writeInteger(v, out);
    }
    case SQL_C_STINYINT: {
        std::int8_t v = 0;
        std::memcpy(&v, value.data, sizeof v);
        if (value.isUnsigned == SQL_TRUE)
            return writeInteger(static_cast<unsigned>(static_cast<std::uint8_t>(v)), out);
        return writeInteger(static_cast<int>(v), out);
    }
    case SQL_C_SBIGINT: {
        SQLBIGINT v = 0;
        std::memcpy(&v, value.data, sizeof v);
        return writeInteger(v, out);
    }
    case SQL_C_FLOAT: {
        SQLREAL v = 0;
        std::memcpy(&v, value.data, sizeof v);
        return writeFloat(v, out);
    }
    case SQL_C_DOUBLE: {
        SQLDOUBLE v = 0;
        std::memcpy(&v, value.data, sizeof v);
        return writeFloat(v, out);
    }
    case SQL_C_TYPE_DATE: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, value.data, sizeof d);
        return appendDate(out, d.year, d.month, d.day);
    }
    case SQL_C_TYPE_TIME: {
        SQL_TIME_STRUCT t;
        std::memcpy(&t, value.data, sizeof t);
        return appendTime(out, t.hour, t.minute, t.second);
    }
    case SQL_C_TYPE_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, value.data, sizeof ts);
        appendDate(out, ts.year, ts.month, ts.day);
        if (ts.hour == 0 && ts.minute == 0 && ts.second == 0)
            return;
        out += ' ';
        return appendTime(out, ts.hour, ts.minute, ts.second);
    }
    default:
        out.append("SQL TYPE NOT SUPPORTED");
        return;
    }
}

void Query::closeSQL() {
    if (statement_ != SQL_NULL_HSTMT) {
        check(SQLFreeStmt(statement_, SQL_RESET_PARAMS));
        // The driver must forget the column addresses before rows_ is emptied below; otherwise a
        // later fetch could write into released memory.
        check(SQLFreeStmt(statement_, SQL_UNBIND));
        check(SQLFreeStmt(statement_, SQL_CLOSE));
    }
    columns_.clear();
    rows_.clear();
    columnCount_ = 0;
    // One, not zero, because next() divides by it.
    rowArraySize_ = 1;
    rowIndex_ = 0;
    rowsFetched_ = 1;
    fetchCount_ = 0;
}

void Query::freeSQL() {
    // Without a handle there is nothing to give back to the driver; only the bookkeeping is reset.
    if (statement_ == SQL_NULL_HSTMT) {
        closeSQL();
        return;
    }
    SQLHSTMT h = statement_;
    try {
        closeSQL();
    } catch (...) {
        // The handle is released even if closing failed. The result of that release is ignored, so
        // that the caller sees the first error.
        statement_ = SQL_NULL_HSTMT;
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        throw;
    }
    // Cleared before the release, so a failure cannot lead to a second attempt on the same handle.
    // The local copy still serves to read the diagnostics.
    statement_ = SQL_NULL_HSTMT;
    const SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, h);
    lastResult_ = rc;
    Odbc::checkResult(rc, SQL_HANDLE_STMT, h);
}

SQLLEN Query::rowsAffected() const {
    if (statement_ == SQL_NULL_HSTMT)
        return 0;
    SQLLEN n = 0;
    // Calls checkResult directly because check would change lastResult_, which a const method
    // cannot do.
    Odbc::checkResult(SQLRowCount(statement_, &n), SQL_HANDLE_STMT, statement_);
    return n;
}
