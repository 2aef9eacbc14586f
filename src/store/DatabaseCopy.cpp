#include "store/DatabaseCopy.h"

#include <cstring>
#include <future>

#include "platform/Database.h"
#include "platform/SafeFile.h"
#include "store/CategoryName.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/PageRowPlacement.h"

using platform::Database;
using platform::RecordSet;
using Outcome = DatabaseRebuild::Outcome;
using Written = DatabaseCopy::Written;

namespace {

const QString kName = QStringLiteral("Name");
const QString kRowid = QStringLiteral("rowid");
const QString kSearchterms = QStringLiteral("Searchterms");

// The source file, attached to the fresh file's connection for a copy by one statement per
// table.
const QString kSource = QStringLiteral("source");

QString quoted(const QString& name) { return Database::QuoteIdentifier(name); }

// The system's reason for the fresh file's last failure, where the system gave one (a read or
// write it failed, a file it would not open or make); empty for a file that holds what it
// should not, or a full disk, which is told as one.
QString systemReason(const Database& fresh) {
    switch (fresh.cause()) {
        case Database::Cause::IoError:
            return DatabaseCopy::systemSaid(fresh);
        case Database::Cause::None:
        case Database::Cause::Damaged:
        case Database::Cause::DiskFull:
        case Database::Cause::Busy:
            return QString();
        default:
            return fresh.systemError() != 0 ? DatabaseCopy::systemSaid(fresh) : QString();
    }
}

// The fresh file opens as a sound database, reads back sound to its last page and holds every
// row the copy wrote.
bool checksOut(const QString& path, const Written& written, QString& readError) {
    Database check;
    const auto failed = [&] {
        readError = systemReason(check);
        return false;
    };
    if (!check.Connect(path) || !check.checkWholeFile()) return failed();
    for (const auto& [table, count] : written)
        if (ItemStore::itemCount(check, table) != count) return failed();
    return check.Close() || failed();
}

}  // namespace

const QStringList DatabaseCopy::kCopiedColumns = {kName,
                                                  QStringLiteral("ID"),
                                                  QStringLiteral("Category"),
                                                  QStringLiteral("Price"),
                                                  QStringLiteral("Quantity"),
                                                  QStringLiteral("Image"),
                                                  QStringLiteral("Description")};

std::optional<QStringList> DatabaseCopy::categoryTables(Database& source, QStringList* others) {
    const std::optional<RecordSet> master = source.SQLSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    if (!master) return std::nullopt;
    QStringList tables;
    for (RecordSet names = *master; !names.eof(); names.moveNext()) {
        const QString table = names.stringValue(QStringLiteral("name"));
        if (CategoryNameKey(table) == CategoryNameKey(ItemSchema::kCategoryList)) continue;
        QSet<QString> columns;
        const QStringList columnNames = source.ColumnNames(table);
        // A table whose columns the system could not read is no table to leave out.
        if (source.cause() == Database::Cause::IoError) return std::nullopt;
        for (const QString& column : columnNames) columns.insert(column.toLower());
        const bool items =
            columns.contains(kSearchterms.toLower()) &&
            std::all_of(kCopiedColumns.begin(), kCopiedColumns.end(),
                        [&](const QString& c) { return columns.contains(c.toLower()); });
        if (items)
            tables.append(table);
        else if (others && !table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            others->append(table);
    }
    return tables;
}

bool DatabaseCopy::attachSource(Database& fresh, const QString& source) {
    return fresh.AttachReadOnly(source, kSource) && fresh.addReaderFunctions();
}

namespace {

// Copies the rows of `rows` whose names read, their rowid being `key`; each value as
// ItemRecord::copyFields reads it from a record set.
QString copyRows(const QString& table, const QString& rows, const QString& key) {
    return QStringLiteral(
               "INSERT INTO main.%1 (rowid, Name, Searchterms, ID, Category, Price, Quantity, "
               "Image, Description) SELECT %3, reader_text(Name), reader_lower(Name), "
               "reader_upper(ID), reader_text(Category), reader_real(Price), "
               "reader_int32(Quantity), reader_blob_or_null(Image), reader_text(Description) FROM "
               "%2 WHERE reader_text(Name) <> ''")
        .arg(quoted(table), rows, key);
}

}  // namespace

QString DatabaseCopy::copyRunStatement(const QString& table) {
    // The rows are counted before the names are looked at, so the read stops at the run's
    // last row without stepping on to the next.
    return copyRows(table,
                    QStringLiteral("(SELECT rowid AS run_key, Name, ID, Category, Price, Quantity, "
                                   "Image, Description FROM %1.%2 WHERE rowid >= ? ORDER BY "
                                   "rowid LIMIT ?)")
                        .arg(quoted(kSource), quoted(table)),
                    QStringLiteral("run_key"));
}

bool DatabaseCopy::copyWholeTable(Database& fresh, const QString& table,
                                  PageRowPlacement& placement) {
    if (!ItemStore::createCategoryTable(fresh, table, ItemStore::ColumnOrder::A) ||
        !fresh.SQLExecute(copyRows(table, quoted(kSource) + u'.' + quoted(table),
                                   QStringLiteral("rowid")) +
                          QStringLiteral(" ORDER BY rowid")))
        return false;
    // The statement's own count is what it wrote: counting the table again in the fresh file
    // would read it a second time (its check reads it once).
    placement.addTable(table);
    return true;
}

bool DatabaseCopy::makeTable(Database& target, const QString& table, Written& written,
                             PageRowPlacement& placement) {
    if (!ItemStore::createCategoryTable(target, table, ItemStore::ColumnOrder::A)) return false;
    placement.addTable(table);
    written.append({table, 0});
    return true;
}

bool DatabaseCopy::copyCategoryList(Database& target, const QList<Entry>& entries,
                                    Written& written) {
    if (!ItemStore::createCategoryList(target)) return false;
    for (const Entry& entry : entries) {
        QList<QPair<QString, QVariant>> fields{{kName, entry.text}};
        if (entry.rowid) fields.prepend({kRowid, *entry.rowid});
        if (!target.InsertRecord(ItemSchema::kCategoryList, fields)) return false;
    }
    written.append({ItemSchema::kCategoryList, entries.size()});
    return true;
}

bool DatabaseCopy::entryUnread(const QVariant& name) {
    return !name.isValid() || name.isNull() || name.toString().contains(QChar(0));
}

bool DatabaseCopy::copyCommitMark(Database& source, Database& fresh) {
    const std::optional<qint64> mark = source.UserVersion();
    return mark && fresh.SetUserVersion(*mark);
}

QString DatabaseCopy::systemSaid(int systemError) {
    return QString::fromLocal8Bit(std::strerror(systemError));
}

QString DatabaseCopy::systemSaid(const Database& db) {
    return db.systemError() != 0 ? systemSaid(db.systemError()) : db.ErrorMessage();
}

Outcome DatabaseCopy::writeFresh(const QString& target,
                                 const std::function<bool(Database&, Written&)>& fill,
                                 QString& readError) {
    Written written;
    bool copied = false;
    // The fresh file's last failure, taken before the next call answers for it.
    const auto diskFull = [&readError](const Database& fresh) {
        if (readError.isEmpty()) readError = systemReason(fresh);
        return fresh.cause() == Database::Cause::DiskFull;
    };
    bool full = false;
    {
        Database fresh;
        if (!fresh.CreateDatabaseFile(target)) {
            if (diskFull(fresh)) return Outcome::DiskFull;
            return readError.isEmpty() ? Outcome::WriteFailed : Outcome::ReadError;
        }
        // The commit does not wait for the drive: the file is synced once, while it is checked
        // (below), and nothing takes it for the store before both are done.
        copied = fresh.SQLExecute(QStringLiteral("PRAGMA synchronous = OFF")) &&
                 fill(fresh, written) && fresh.Commit();
        full = diskFull(fresh);
        // A copy that went wrong is not committed by the close.
        if (!copied) fresh.Rollback();
        copied = fresh.Close() && copied;
        full = full || diskFull(fresh);
    }
    if (copied) {
        // The check reads what the system holds of the file, whether or not it is on the drive
        // yet, so the two need not wait for each other. The sync's failure is told as the
        // system gave it on the thread that asked.
        struct Synced {
            bool done = true;
            QString why;
            bool full = false;
        };
        std::future<Synced> syncing = std::async(std::launch::async, [&target] {
            if (platform::SafeFile::syncToDrive(target)) return Synced{};
            return Synced{false, platform::SafeFile::lastError(),
                          platform::SafeFile::lastErrorWasDiskFull()};
        });
        copied = checksOut(target, written, readError);
        const Synced synced = syncing.get();
        if (!synced.done) {
            full = full || synced.full;
            if (readError.isEmpty() && !synced.full) readError = synced.why;
        }
        copied = synced.done && copied;
    }
    if (!copied) ItemSchema::removeDatabaseFile(target);
    if (copied) return Outcome::Rebuilt;
    if (full) return Outcome::DiskFull;
    return readError.isEmpty() ? Outcome::WriteFailed : Outcome::ReadError;
}
