/*
 * Keeps a play list in an SQLite file: rows of clips, one JSON track per clip, key/value meta,
 * rows set aside as removed, and the first and last position of each track. open() must run first.
 * It checks the file, refuses a newer schema and refuses a database whose tables lack this
 * player's columns; only on a writable connection does it then switch to WAL, create or stamp the
 * schema and add the later columns and the removed table. m_hasClipFacts and m_hasClipEnds, set
 * there and by addClipEnds(), pick the SQL that readRows() and insertRow() use. Write methods use
 * no transaction of their own, so a caller groups them with begin(), commit() and rollback().
 */
#include "PlayListDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <sqlite3.h>

#include <initializer_list>
#include <unordered_map>

namespace {

constexpr int kSchemaVersion = 1;
// How long a statement waits for another connection's lock before it gives up with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// Added after the first schema: when the clip's records say it was recorded, and its samples with a position.
struct LaterColumn {
    const char* name;
    // Run by open() inside its own BEGIN IMMEDIATE, and only when the column is missing.
    const char* add;
};
// hasClipFacts() is true only when every one of these is present; open() adds each missing one.
constexpr LaterColumn kClipFactsColumns[] = {
    {"record_time", "ALTER TABLE clips ADD COLUMN record_time TEXT"},
    {"fix_seconds", "ALTER TABLE clips ADD COLUMN fix_seconds INTEGER"},
};

// The columns this player reads and writes in each of its tables. A table may have more (a later player may
// add some); a table without one of these is not this player's, nor is a database without "clips", "tracks"
// and "meta". The two tables that came later need not be there.
struct TableShape {
    const char* name;
    bool required;
    // Matched case-insensitively; extra columns in the file are allowed.
    std::initializer_list<const char*> columns;
};
// readShape() walks these in order, and the first missing required table or missing column makes
// the file Foreign. An optional table that is present must still have all of its columns.
const TableShape kTableShapes[] = {
    {"clips",
     true,
     {"id", "key_path", "key_max_speed", "key_is_in_china", "aevSpeed", "totailDistance", "file_time",
      "file_size", "key_active_yn", "gps_seconds", "extra"}},
    {"tracks", true, {"clip_id", "key_gps_data"}},
    {"meta", true, {"key", "value"}},
    {"removed_clips",
     false,
     {"id", "key_path", "key_max_speed", "key_is_in_china", "aevSpeed", "totailDistance", "file_time",
      "file_size", "key_active_yn", "gps_seconds", "extra", "record_time", "fix_seconds"}},
    {"clip_ends", false, {"clip_id", "first_lat", "first_lon", "last_lat", "last_lon"}},
};

// Every CREATE uses IF NOT EXISTS, so running it on a file that already has some of the tables
// only adds the missing ones. open() runs it between BEGIN IMMEDIATE and the user_version stamp.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS clips (
    id INTEGER PRIMARY KEY,
    key_path TEXT,
    key_max_speed REAL,
    key_is_in_china INTEGER,
    aevSpeed REAL,
    totailDistance REAL,
    file_time TEXT,
    file_size REAL,
    key_active_yn INTEGER,
    gps_seconds INTEGER,
    extra TEXT
);
CREATE TABLE IF NOT EXISTS tracks (
    clip_id INTEGER PRIMARY KEY,
    key_gps_data TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS meta (
    key TEXT PRIMARY KEY,
    value TEXT
);
)sql";

// Removed rows wait here, with the columns of "clips" (its later ones included), until they are put back or
// forgotten; their tracks stay in "tracks". A player that does not know this table reads the list without
// them.
constexpr const char* kRemovedTable = R"sql(
CREATE TABLE IF NOT EXISTS removed_clips (
    id INTEGER PRIMARY KEY,
    key_path TEXT,
    key_max_speed REAL,
    key_is_in_china INTEGER,
    aevSpeed REAL,
    totailDistance REAL,
    file_time TEXT,
    file_size REAL,
    key_active_yn INTEGER,
    gps_seconds INTEGER,
    extra TEXT,
    record_time TEXT,
    fix_seconds INTEGER
);
)sql";

// One list for both sides of the copies between clips and removed_clips, so the column order
// always matches. It names the later columns, so those statements prepare only once open() has
// added them to clips.
#define KESTRUN_CLIP_COLUMNS                                                                                 \
    "id, key_path, key_max_speed, key_is_in_china, aevSpeed, totailDistance, file_time, file_size, "         \
    "key_active_yn, gps_seconds, extra, record_time, fix_seconds"

// The first and last position of each row's track, so trips are told apart without reading the tracks. A
// table of its own: rows of an earlier player (or of one that does not know it) simply have none.
constexpr const char* kClipEndsTable =
    "CREATE TABLE IF NOT EXISTS clip_ends (clip_id INTEGER PRIMARY KEY, first_lat REAL, first_lon REAL, "
    "last_lat REAL, last_lon REAL);";

// The ends of the tracks already stored, worked out by SQLite from their JSON (a sample has a position when
// neither coordinate reads as 0); a track without a position gets no row.
constexpr const char* kClipEndsFromTracks = R"sql(
INSERT OR REPLACE INTO clip_ends (clip_id, first_lat, first_lon, last_lat, last_lon)
SELECT clip_id, json_extract(first_fix, '$[0]'), json_extract(first_fix, '$[1]'),
       json_extract(last_fix, '$[0]'), json_extract(last_fix, '$[1]')
FROM (
    SELECT t.clip_id AS clip_id,
        (SELECT json_array(CAST(json_extract(value, '$.gps_lat') AS REAL),
                           CAST(json_extract(value, '$.gps_lgt') AS REAL))
         FROM json_each(t.key_gps_data)
         WHERE CAST(json_extract(value, '$.gps_lat') AS REAL) <> 0
           AND CAST(json_extract(value, '$.gps_lgt') AS REAL) <> 0
         ORDER BY key ASC LIMIT 1) AS first_fix,
        (SELECT json_array(CAST(json_extract(value, '$.gps_lat') AS REAL),
                           CAST(json_extract(value, '$.gps_lgt') AS REAL))
         FROM json_each(t.key_gps_data)
         WHERE CAST(json_extract(value, '$.gps_lat') AS REAL) <> 0
           AND CAST(json_extract(value, '$.gps_lgt') AS REAL) <> 0
         ORDER BY key DESC LIMIT 1) AS last_fix
    FROM tracks t
    WHERE json_valid(t.key_gps_data) AND t.clip_id IN (SELECT id FROM clips))
WHERE first_fix IS NOT NULL;
)sql";

// Finalizes on scope exit; finalizing a null pointer does nothing. Code that finalizes early must
// null stmt so that it is not finalized twice.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

// An empty optional binds NULL. SQLITE_TRANSIENT makes SQLite copy the bytes, because the UTF-8
// buffer is a local that dies on return.
void bindText(sqlite3_stmt* stmt, int index, const std::optional<QString>& text) {
    if (!text) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    const QByteArray utf8 = text->toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// The float is widened to double; an empty optional binds NULL.
void bindFloat(sqlite3_stmt* stmt, int index, const std::optional<float>& value) {
    if (value)
        sqlite3_bind_double(stmt, index, static_cast<double>(*value));
    else
        sqlite3_bind_null(stmt, index);
}

// Stores 1 or 0, or NULL for an empty optional.
void bindBool(sqlite3_stmt* stmt, int index, const std::optional<bool>& value) {
    if (value)
        sqlite3_bind_int(stmt, index, *value ? 1 : 0);
    else
        sqlite3_bind_null(stmt, index);
}

// The length comes from sqlite3_column_bytes, called after sqlite3_column_text. A NULL column
// gives a null pointer and 0 bytes, which reads as an empty string.
QString columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

// Values of another type (a row edited by hand) are read the way the settings file's are.
std::optional<float> columnFloat(sqlite3_stmt* stmt, int column) {
    // Integer and real values are read as double and narrowed. Text and blobs are handed to
    // PlayListEntry::fromDictionary as a file size, and its parsed fileSize is returned.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return static_cast<float>(sqlite3_column_double(stmt, column));
    default:
        return PlayListEntry::fromDictionary({{PlayListKeys::kFileSize, columnText(stmt, column)}})
            .body()
            .fileSize;
    }
}

// Any non-zero number reads as true. Text goes through SQLite's numeric conversion, so "2" is true
// and "abc" (read as 0) is false.
std::optional<bool> columnBool(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_double(stmt, column) != 0;
}

// Keeps NULL apart from empty text; columnText alone would give "" for both.
std::optional<QString> columnString(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return columnText(stmt, column);
}

} // namespace

// Only stores the path; nothing touches the file until open().
PlayListDatabase::PlayListDatabase(QString path)
    : m_path(std::move(path)) {}

PlayListDatabase::~PlayListDatabase() {
    close();
}

// sqlite3_close_v2 postpones the real close while statements are unfinalized. Resetting m_db makes
// a second call do nothing.
void PlayListDatabase::close() {
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// The connection's last message, or fixed text when no connection is open.
QString PlayListDatabase::error() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString("no database");
}

// sqlite3_exec runs each statement of a semicolon-separated script and stops at the first failure.
// Statements before it stay applied unless a transaction is rolled back. SQLite's own message is
// preferred over the connection's.
bool PlayListDatabase::exec(const char* sql, QString& problem) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    problem = message ? QString::fromUtf8(message) : error();
    sqlite3_free(message);
    return false;
}

// Compiles only the first statement of sql. On failure it sets problem and returns nullptr; on
// success the caller owns the statement.
sqlite3_stmt* PlayListDatabase::prepare(const char* sql, QString& problem) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        problem = error();
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

// Closes any earlier connection first. Immutable opening goes through a URI, so SQLite takes no
// locks and treats the file as unchanging. The result distinguishes damaged files, foreign
// databases and other failures.
PlayListDatabase::Status PlayListDatabase::open(bool writable, QString& problem, bool immutable) {
    close();
    // Converts the path to the file system's byte encoding.
    const QByteArray file = QFile::encodeName(m_path);
    // NOMUTEX leaves the connection unserialized, so it serves one thread at a time. URI lets the
    // immutable name below be understood.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    flags |= writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    QByteArray name = file;
    // For example "/a b/x.db" becomes "file:/a%20b/x.db?immutable=1", because '/' is kept as is.
    if (immutable)
        name = "file:" + QUrl::toPercentEncoding(QString::fromLocal8Bit(file), "/") + "?immutable=1";
    // The handle may be set even when opening fails; close() releases it.
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        problem = error();
        close();
        return Status::Unreadable;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // With extended codes turned on, the "& 0xff" below is needed to get back the primary code.
    sqlite3_extended_result_codes(m_db, 1);
    // The file is read here, so a file that is not a database (or is damaged at its start) shows now.
    Statement version;
    version.stmt = prepare("PRAGMA user_version", problem);
    // When prepare failed, the connection's error code stands in for the step result. That code is
    // never SQLITE_ROW, so the branch below is taken.
    const int step = version ? sqlite3_step(version.stmt) : sqlite3_errcode(m_db);
    if (step != SQLITE_ROW) {
        const int code = sqlite3_errcode(m_db) & 0xff;
        if (problem.isEmpty())
            problem = error();
        close();
        // SQLITE_NOTADB or SQLITE_CORRUPT mean the file's contents are bad; any other code means
        // it could not be read.
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Status::NotADatabase : Status::Unreadable;
    }
    const int schema = sqlite3_column_int(version.stmt, 0);
    // Finished early, so this read is over before the statements below run; stmt is nulled so the
    // destructor does not finalize it again.
    sqlite3_finalize(version.stmt);
    version.stmt = nullptr;
    // Applies to read-only connections as well.
    if (schema > kSchemaVersion) {
        problem = QString("the database was made by a newer player (schema %1)").arg(schema);
        close();
        return Status::Unreadable;
    }
    // Whose it is, before anything is written: not even the journal mode of another program's database
    // changes, and a read-only connection to one would leave a WAL index beside it.
    const Shape shape = readShape(problem);
    // A Failed read of the schema is mapped the same way as the failed version read above.
    if (shape == Shape::Foreign || shape == Shape::Failed) {
        const int code = sqlite3_errcode(m_db) & 0xff;
        close();
        if (shape == Shape::Foreign)
            return Status::Foreign;
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Status::NotADatabase : Status::Unreadable;
    }
    // Nothing is written. m_hasClipFacts decides whether readRows() selects the later columns or
    // puts NULL in their place.
    if (!writable) {
        m_hasClipFacts = hasClipFacts();
        return Status::Ok;
    }
    // WAL: readers never wait for the writer; FULL: a committed change is on disk when commit returns.
    if (!exec("PRAGMA journal_mode=WAL", problem) || !exec("PRAGMA synchronous=FULL", problem)) {
        // Same mapping as above.
        const int code = sqlite3_errcode(m_db) & 0xff;
        close();
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Status::NotADatabase : Status::Unreadable;
    }
    // Runs when sqlite_master held no objects at all, or when the stamp is older than
    // kSchemaVersion. Tables and stamp are committed together, so another connection sees all of
    // them or none.
    if (schema < kSchemaVersion || shape == Shape::Empty) {
        QString sql =
            QString("BEGIN IMMEDIATE;%1PRAGMA user_version=%2;COMMIT;").arg(kSchema).arg(kSchemaVersion);
        if (!exec(sql.toUtf8().constData(), problem)) {
            exec("ROLLBACK", problem);
            close();
            return Status::Unreadable;
        }
    }
    // The clip facts that came later are columns of their own, added in place: a database of an earlier
    // player stays readable by it (it names the columns it reads), and its rows read as "not known".
    if (!hasClipFacts()) {
        // Checked again inside the transaction: another process may have added them meanwhile.
        bool added = exec("BEGIN IMMEDIATE", problem);
        // If BEGIN fails, no column is read or added.
        if (added) {
            const std::optional<QStringList> columns = columnsOf("clips", problem);
            added = columns.has_value();
            // added becomes false at the first failure and later columns are skipped. columns is
            // dereferenced only while added is true, so an empty optional is never read.
            for (const LaterColumn& column : kClipFactsColumns) {
                if (added && !columns->contains(QLatin1String(column.name), Qt::CaseInsensitive))
                    added = exec(column.add, problem);
            }
            // COMMIT runs only when every step succeeded.
            added = added && exec("COMMIT", problem);
        }
        if (!added) {
            // The rollback's own message is discarded, so problem keeps the first failure.
            QString ignored;
            exec("ROLLBACK", ignored);
            close();
            return Status::Unreadable;
        }
    }
    m_hasClipFacts = true;
    // clip_ends is not created here; only addClipEnds() makes it.
    m_hasClipEnds = hasClipEnds();
    // Made only where they are missing: a database that has them is not written here.
    Statement removed;
    // Counts objects of any type that carry this name.
    removed.stmt = prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'removed_clips'", problem);
    const bool present =
        removed && sqlite3_step(removed.stmt) == SQLITE_ROW && sqlite3_column_int(removed.stmt, 0) == 1;
    // A single statement in autocommit mode; IF NOT EXISTS makes it harmless if another process
    // created the table in the meantime.
    if (!present && !exec(kRemovedTable, problem)) {
        close();
        return Status::Unreadable;
    }
    return Status::Ok;
}

std::optional<QStringList> PlayListDatabase::columnsOf(const char* table, QString& problem) {
    Statement columns;
    columns.stmt = prepare("SELECT name FROM pragma_table_info(?)", problem);
    if (!columns)
        return std::nullopt;
    // SQLITE_STATIC: the caller's string outlives this statement, which is finalized before
    // return.
    sqlite3_bind_text(columns.stmt, 1, table, -1, SQLITE_STATIC);
    QStringList names;
    int rc;
    while ((rc = sqlite3_step(columns.stmt)) == SQLITE_ROW)
        names << columnText(columns.stmt, 0);
    if (rc != SQLITE_DONE) {
        problem = error();
        return std::nullopt;
    }
    if (names.isEmpty())
        return std::nullopt; // a table has at least one column
    return names;
}

// Empty means sqlite_master lists no object at all. Ours means every required table is present and
// every present table has all of its listed columns. Failed means the schema could not be read.
PlayListDatabase::Shape PlayListDatabase::readShape(QString& problem) {
    Statement objects;
    objects.stmt = prepare("SELECT COUNT(*) FROM sqlite_master", problem);
    // For a damaged file, this is where reading the schema fails.
    if (!objects || sqlite3_step(objects.stmt) != SQLITE_ROW) {
        if (problem.isEmpty())
            problem = error();
        return Shape::Failed;
    }
    if (sqlite3_column_int(objects.stmt, 0) == 0)
        return Shape::Empty;
    for (const TableShape& table : kTableShapes) {
        QString failure;
        // A fresh string for each table: an empty optional with an empty failure means the table
        // is absent, not that the read failed.
        const std::optional<QStringList> columns = columnsOf(table.name, failure);
        if (!failure.isEmpty()) {
            problem = failure;
            return Shape::Failed;
        }
        if (!columns) {
            // An absent optional table is skipped; if it is present, its columns are still checked
            // below.
            if (!table.required)
                continue;
            problem = QCoreApplication::translate("PlayListDatabase",
                                                  "it is not a play list of Kestrun Player: it has no "
                                                  "table %1")
                          .arg(QLatin1String(table.name));
            return Shape::Foreign;
        }
        for (const char* column : table.columns) {
            if (!columns->contains(QLatin1String(column), Qt::CaseInsensitive)) {
                problem = QCoreApplication::translate("PlayListDatabase",
                                                      "it is not a play list of Kestrun Player: its table %1 "
                                                      "has no column %2")
                              .arg(QLatin1String(table.name), QLatin1String(column));
                return Shape::Foreign;
            }
        }
    }
    return Shape::Ours;
}

// A failure to read the columns counts as lacking them; the result is true only when all the later
// columns are present.
bool PlayListDatabase::hasClipFacts() {
    QString problem;
    const std::optional<QStringList> columns = columnsOf("clips", problem);
    if (!columns)
        return false;
    for (const LaterColumn& column : kClipFactsColumns) {
        if (!columns->contains(QLatin1String(column.name), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Unlike the removed_clips check in open(), only a table named clip_ends counts.
bool PlayListDatabase::hasClipEnds() {
    QString problem;
    Statement table;
    table.stmt =
        prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'clip_ends'", problem);
    return table && sqlite3_step(table.stmt) == SQLITE_ROW && sqlite3_column_int(table.stmt, 0) > 0;
}

bool PlayListDatabase::addClipEnds(QString& problem) {
    // In one transaction: the table appears with the ends of every stored track, or not at all.
    const bool added = begin(problem) && exec(kClipEndsTable, problem) &&
                       exec(kClipEndsFromTracks, problem) && commit(problem);
    if (!added) {
        // rollback() acts only while a transaction is open, so it is called whichever step failed.
        rollback();
        return false;
    }
    // From now on insertRow() also writes the ends of each row. The bulk fill skips tracks with
    // invalid JSON, tracks whose id has no row in clips, and tracks with no sample that has a
    // position.
    m_hasClipEnds = true;
    return true;
}

// With ends it replaces the row's stored ends. Without them it deletes any earlier ends, so a
// replaced row with no position keeps none.
bool PlayListDatabase::writeClipEnds(qint64 id, const std::optional<PlayListEntryBody::FixEnds>& ends,
                                     QString& problem) {
    Statement write;
    write.stmt = prepare(ends ? "INSERT OR REPLACE INTO clip_ends (clip_id, first_lat, first_lon, last_lat, "
                                "last_lon) VALUES (?, ?, ?, ?, ?)"
                              : "DELETE FROM clip_ends WHERE clip_id = ?",
                         problem);
    if (!write)
        return false;
    sqlite3_bind_int64(write.stmt, 1, id);
    // Only the INSERT has parameters 2 to 5.
    if (ends) {
        sqlite3_bind_double(write.stmt, 2, ends->first.latitude);
        sqlite3_bind_double(write.stmt, 3, ends->first.longitude);
        sqlite3_bind_double(write.stmt, 4, ends->last.latitude);
        sqlite3_bind_double(write.stmt, 5, ends->last.longitude);
    }
    if (sqlite3_step(write.stmt) != SQLITE_DONE) {
        problem = error();
        return false;
    }
    return true;
}

// Returns true without reading when there are no rows or no clip_ends table. Rows are indexed by
// id; ends with any NULL coordinate, or with an id that is not among the rows, are ignored.
bool PlayListDatabase::readClipEnds(std::vector<Row>& rows, QString& problem) {
    if (rows.empty() || !hasClipEnds())
        return true;
    std::unordered_map<qint64, std::size_t> places;
    for (std::size_t i = 0; i < rows.size(); ++i)
        places.emplace(rows[i].id, i);
    Statement select;
    select.stmt = prepare("SELECT clip_id, first_lat, first_lon, last_lat, last_lon FROM clip_ends "
                          "WHERE first_lat IS NOT NULL AND first_lon IS NOT NULL AND last_lat IS NOT NULL "
                          "AND last_lon IS NOT NULL",
                          problem);
    if (!select)
        return false;
    int rc;
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
        const auto place = places.find(sqlite3_column_int64(select.stmt, 0));
        if (place == places.end())
            continue;
        // Written into the row's shared body, so every holder of that body sees the ends.
        rows[place->second].body->storedFixEnds = PlayListEntryBody::FixEnds{
            {sqlite3_column_double(select.stmt, 1), sqlite3_column_double(select.stmt, 2)},
            {sqlite3_column_double(select.stmt, 3), sqlite3_column_double(select.stmt, 4)}};
    }
    if (rc != SQLITE_DONE) {
        problem = error();
        return false;
    }
    return true;
}

// Appends to rows without clearing them, in id order. Without the later columns, two NULLs keep
// record_time and fix_seconds at columns 11 and 12.
bool PlayListDatabase::readRows(std::vector<Row>& rows, bool& listPresent, QString& problem) {
    Statement select;
    select.stmt =
        prepare(m_hasClipFacts ? "SELECT id, key_path, key_max_speed, key_is_in_china, aevSpeed, "
                                 "totailDistance, file_time, file_size, key_active_yn, gps_seconds, "
                                 "extra, record_time, fix_seconds FROM clips ORDER BY id"
                               : "SELECT id, key_path, key_max_speed, key_is_in_china, aevSpeed, "
                                 "totailDistance, file_time, file_size, key_active_yn, gps_seconds, "
                                 "extra, NULL, NULL FROM clips ORDER BY id",
                problem);
    if (!select)
        return false;
    int rc;
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
        Row row;
        row.id = sqlite3_column_int64(select.stmt, 0);
        row.body = std::make_shared<PlayListEntryBody>();
        PlayListEntryBody& b = *row.body;
        b.path = columnString(select.stmt, 1);
        b.maxSpeed = columnFloat(select.stmt, 2);
        b.isInChina = columnBool(select.stmt, 3);
        b.aevSpeed = columnFloat(select.stmt, 4);
        b.totailDistance = columnFloat(select.stmt, 5);
        b.fileTime = columnString(select.stmt, 6);
        b.fileSize = columnFloat(select.stmt, 7);
        row.activeYn = columnBool(select.stmt, 8);
        // NULL leaves storedSampleCount unset; a negative value is clamped, so -3 reads as 0.
        if (sqlite3_column_type(select.stmt, 9) != SQLITE_NULL)
            b.storedSampleCount =
                static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(select.stmt, 9)));
        // Invalid JSON, or JSON that is not an object, gives an empty object and so no extras.
        if (const auto extra = columnString(select.stmt, 10)) {
            const QJsonObject object = QJsonDocument::fromJson(extra->toUtf8()).object();
            for (auto it = object.begin(); it != object.end(); ++it)
                b.extra.insert(it.key(), PlayListJson::toVariant(it.value()));
        }
        b.recordTime = columnString(select.stmt, 11);
        // Only an integer counts; a real or text value leaves storedFixCount unset, unlike
        // gps_seconds, which takes any non-NULL value.
        if (sqlite3_column_type(select.stmt, 12) == SQLITE_INTEGER)
            b.storedFixCount =
                static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(select.stmt, 12)));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        problem = error();
        return false;
    }
    // Ends are merged only after every row is read, so each id can be matched to its place in
    // rows.
    if (!readClipEnds(rows, problem))
        return false;
    // With no rows, the list counts as present only when the meta key reads "present".
    listPresent = !rows.empty() || meta(kListMeta) == QString("present");
    return true;
}

// Returns nullptr when preparing fails or when the id has no track. Text that is not a JSON array
// yields an empty array, which is still passed to samplesFromJson.
std::shared_ptr<const TrackSamples> PlayListDatabase::readTrack(qint64 id) {
    QString problem;
    Statement select;
    select.stmt = prepare("SELECT key_gps_data FROM tracks WHERE clip_id = ?", problem);
    if (!select)
        return nullptr;
    sqlite3_bind_int64(select.stmt, 1, id);
    if (sqlite3_step(select.stmt) != SQLITE_ROW)
        return nullptr;
    const QByteArray text(reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0)),
                          sqlite3_column_bytes(select.stmt, 0));
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return std::make_shared<const TrackSamples>(PlayListJson::samplesFromJson(document.array()));
}

// An empty optional on a failed query, a missing key or a NULL value.
std::optional<QString> PlayListDatabase::meta(const char* key) {
    QString problem;
    Statement select;
    select.stmt = prepare("SELECT value FROM meta WHERE key = ?", problem);
    if (!select)
        return std::nullopt;
    sqlite3_bind_text(select.stmt, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(select.stmt) != SQLITE_ROW)
        return std::nullopt;
    return columnString(select.stmt, 0);
}

// Only the first result row is looked at: "ok" passes, and anything else becomes problem. A failed
// step returns false without setting problem.
bool PlayListDatabase::quickCheck(QString& problem) {
    Statement check;
    check.stmt = prepare("PRAGMA quick_check", problem);
    if (!check || sqlite3_step(check.stmt) != SQLITE_ROW)
        return false;
    const QString result = columnText(check.stmt, 0);
    if (result == "ok")
        return true;
    problem = result;
    return false;
}

// IMMEDIATE takes the write lock at the start, waiting up to the busy timeout, so writes inside
// the transaction do not hit SQLITE_BUSY halfway through.
bool PlayListDatabase::begin(QString& problem) {
    return exec("BEGIN IMMEDIATE", problem);
}

bool PlayListDatabase::commit(QString& problem) {
    return exec("COMMIT", problem);
}

// Does nothing without a connection or outside a transaction (autocommit on).
void PlayListDatabase::rollback() {
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        QString ignored;
        exec("ROLLBACK", ignored);
    }
}

// A plain INSERT, so an id already in clips fails on its primary key. It writes the row, then its
// ends when clip_ends is known, then the track when samples are in memory. A failure part way
// leaves earlier writes in place unless the caller's transaction is rolled back.
bool PlayListDatabase::insertRow(qint64 id, const PlayListEntryBody& body, std::optional<bool> activeYn,
                                 QString& problem) {
    Statement insert;
    insert.stmt = prepare("INSERT INTO clips (id, key_path, key_max_speed, key_is_in_china, aevSpeed, "
                          "totailDistance, file_time, file_size, key_active_yn, gps_seconds, extra, "
                          "record_time, fix_seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          problem);
    if (!insert)
        return false;
    sqlite3_stmt* s = insert.stmt;
    sqlite3_bind_int64(s, 1, id);
    bindText(s, 2, body.path);
    bindFloat(s, 3, body.maxSpeed);
    bindBool(s, 4, body.isInChina);
    bindFloat(s, 5, body.aevSpeed);
    bindFloat(s, 6, body.totailDistance);
    bindText(s, 7, body.fileTime);
    bindFloat(s, 8, body.fileSize);
    bindBool(s, 9, activeYn);
    // The local shared_ptr keeps the samples alive while they are serialized.
    const std::shared_ptr<const TrackSamples> samples = body.gpsData;
    // gps_seconds is written only when there are samples in memory or a stored count; otherwise it
    // stays NULL, which readRows() reads as unknown.
    if (samples || body.storedSampleCount)
        sqlite3_bind_int64(s, 10, static_cast<sqlite3_int64>(body.sampleCount()));
    else
        sqlite3_bind_null(s, 10);
    // An empty map stores NULL, which readRows() reads back as no extras.
    if (!body.extra.isEmpty()) {
        std::string extra;
        PlayListJson::appendVariant(extra, body.extra);
        sqlite3_bind_text(s, 11, extra.data(), static_cast<int>(extra.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(s, 11);
    }
    bindText(s, 12, body.recordTime);
    // fix_seconds, like gps_seconds, is written only when there is track information.
    if (const std::optional<std::size_t> fixes = body.fixCount();
        fixes && (samples || body.storedSampleCount))
        sqlite3_bind_int64(s, 13, static_cast<sqlite3_int64>(*fixes));
    else
        sqlite3_bind_null(s, 13);
    if (sqlite3_step(s) != SQLITE_DONE) {
        problem = error();
        return false;
    }
    if (m_hasClipEnds && !writeClipEnds(id, body.fixEnds(), problem))
        return false;
    // Without samples in memory, any tracks row already stored under this id is left untouched.
    if (!samples)
        return true;
    Statement track;
    track.stmt = prepare("INSERT OR REPLACE INTO tracks (clip_id, key_gps_data) VALUES (?, ?)", problem);
    if (!track)
        return false;
    std::string text;
    PlayListJson::appendSamples(text, *samples);
    sqlite3_bind_int64(track.stmt, 1, id);
    sqlite3_bind_text(track.stmt, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    if (sqlite3_step(track.stmt) != SQLITE_DONE) {
        problem = error();
        return false;
    }
    return true;
}

// Replaces any track stored under to. When from has no track nothing is copied, and the call still
// returns true.
bool PlayListDatabase::copyTrack(qint64 from, qint64 to, QString& problem) {
    Statement copy;
    copy.stmt = prepare("INSERT OR REPLACE INTO tracks (clip_id, key_gps_data) SELECT ?, key_gps_data FROM "
                        "tracks WHERE clip_id = ?",
                        problem);
    if (!copy)
        return false;
    sqlite3_bind_int64(copy.stmt, 1, to);
    sqlite3_bind_int64(copy.stmt, 2, from);
    if (sqlite3_step(copy.stmt) != SQLITE_DONE) {
        problem = error();
        return false;
    }
    return true;
}

// Both statements are prepared before anything is deleted. Each id loses its clip row and then its
// track, and each statement is reset before it is bound again. The first failure stops the loop,
// and earlier deletes stay made.
bool PlayListDatabase::deleteRows(const std::vector<qint64>& ids, QString& problem) {
    Statement clip;
    Statement track;
    clip.stmt = prepare("DELETE FROM clips WHERE id = ?", problem);
    // The track statement is prepared only when the clip statement was, so the single check below
    // covers both.
    track.stmt = clip ? prepare("DELETE FROM tracks WHERE clip_id = ?", problem) : nullptr;
    if (!track)
        return false;
    for (const qint64 id : ids) {
        for (sqlite3_stmt* s : {clip.stmt, track.stmt}) {
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, id);
            if (sqlite3_step(s) != SQLITE_DONE) {
                problem = error();
                return false;
            }
        }
    }
    return true;
}

// Tracks of rows waiting in removed_clips are kept, so restoreRemoved() can bring those rows back
// with their tracks.
bool PlayListDatabase::deleteAll(QString& problem) {
    return exec("DELETE FROM clips; DELETE FROM tracks WHERE clip_id NOT IN (SELECT id FROM removed_clips);",
                problem);
}

bool PlayListDatabase::markActive(qint64 active, QString& problem) {
    // Only the rows whose mark changes are written: one or two rows after the first activation.
    Statement clear;
    // IS NOT 0 also matches NULL. For example, with rows 1 (1), 2 (0) and 3 (NULL) and active 2,
    // rows 1 and 3 become 0 and row 2 is then set to 1.
    clear.stmt =
        prepare("UPDATE clips SET key_active_yn = 0 WHERE key_active_yn IS NOT 0 AND id <> ?", problem);
    if (!clear)
        return false;
    sqlite3_bind_int64(clear.stmt, 1, active);
    if (sqlite3_step(clear.stmt) != SQLITE_DONE) {
        problem = error();
        return false;
    }
    return setActive(active, true, problem);
}

// An empty optional stores NULL. An id with no row changes nothing and still returns true.
bool PlayListDatabase::setActive(qint64 id, std::optional<bool> activeYn, QString& problem) {
    Statement update;
    update.stmt = prepare("UPDATE clips SET key_active_yn = ? WHERE id = ?", problem);
    if (!update)
        return false;
    bindBool(update.stmt, 1, activeYn);
    sqlite3_bind_int64(update.stmt, 2, id);
    if (sqlite3_step(update.stmt) != SQLITE_DONE) {
        problem = error();
        return false;
    }
    return true;
}

// Replaces any earlier value of the key.
bool PlayListDatabase::setMeta(const char* key, const QString& value, QString& problem) {
    Statement upsert;
    upsert.stmt = prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", problem);
    if (!upsert)
        return false;
    sqlite3_bind_text(upsert.stmt, 1, key, -1, SQLITE_STATIC);
    bindText(upsert.stmt, 2, value);
    if (sqlite3_step(upsert.stmt) != SQLITE_DONE) {
        problem = error();
        return false;
    }
    return true;
}

// sql must take exactly one parameter. The statement is reset before each id, and the first
// failure stops the loop.
bool PlayListDatabase::execIds(const char* sql, const std::vector<qint64>& ids, QString& problem) {
    Statement statement;
    statement.stmt = prepare(sql, problem);
    if (!statement)
        return false;
    for (const qint64 id : ids) {
        sqlite3_reset(statement.stmt);
        sqlite3_bind_int64(statement.stmt, 1, id);
        if (sqlite3_step(statement.stmt) != SQLITE_DONE) {
            problem = error();
            return false;
        }
    }
    return true;
}

// Each row is copied, replacing any removed row with the same id, and only then deleted from
// clips. Tracks stay in tracks.
bool PlayListDatabase::moveToRemoved(const std::vector<qint64>& ids, QString& problem) {
    return execIds("INSERT OR REPLACE INTO removed_clips (" KESTRUN_CLIP_COLUMNS
                   ") SELECT " KESTRUN_CLIP_COLUMNS " FROM clips WHERE id = ?",
                   ids, problem) &&
           execIds("DELETE FROM clips WHERE id = ?", ids, problem);
}

// Every removed row goes back, replacing any row in clips with the same id, and removed_clips is
// then emptied.
bool PlayListDatabase::restoreRemoved(QString& problem) {
    return exec("INSERT OR REPLACE INTO clips (" KESTRUN_CLIP_COLUMNS ") SELECT " KESTRUN_CLIP_COLUMNS
                " FROM removed_clips; DELETE FROM removed_clips;",
                problem);
}

// Tracks go first, while removed_clips still lists their ids.
bool PlayListDatabase::dropRemoved(QString& problem) {
    return exec(
        "DELETE FROM tracks WHERE clip_id IN (SELECT id FROM removed_clips); DELETE FROM removed_clips;",
        problem);
}

// Also false when the query fails, for example when the table is missing.
bool PlayListDatabase::holdsRemoved() {
    QString problem;
    Statement select;
    select.stmt = prepare("SELECT EXISTS (SELECT 1 FROM removed_clips)", problem);
    return select && sqlite3_step(select.stmt) == SQLITE_ROW && sqlite3_column_int(select.stmt, 0) != 0;
}
