#include "exchange/InventoryImport.h"

#include <sqlite3.h>

#include <QHash>
#include <QStringDecoder>

#include "exchange/CsvText.h"
#include "exchange/InventoryCsv.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/CategoryNameCheck.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "store/CategoryName.h"
#include "store/Globals.h"
#include "store/ItemStore.h"

using platform::Database;

namespace {

const QString kImportMark = QStringLiteral("csv_import");
const QString kLineMark = QStringLiteral("csv_line");
constexpr int kFields = 9;
// Lines between two progress reports: often enough for a dialog, rarely enough to cost nothing.
constexpr int kProgressEvery = 256;

enum Field { Name, Category, Information, Stock, Sales, Retail, Wholesale, Cost, Id };

bool isTextCharacter(char16_t c) {
    if (c >= 0x20) return c != 0x7F;
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The categories the import may put items into: the stored ones and those it made, by the key
// under which the database finds their table.
struct KnownCategory {
    QString name;
    // The table is known to exist.
    bool tableReady = false;
};

// The insert of an item row, prepared once per table and run for every line of it: a file of
// many thousand lines would spend most of its time making the same statement again. It joins
// the import's transaction; every value is bound.
class ItemInsert {
public:
    explicit ItemInsert(Database& db) : db_(db) {}
    ~ItemInsert() {
        for (sqlite3_stmt* statement : std::as_const(statements_)) sqlite3_finalize(statement);
    }
    ItemInsert(const ItemInsert&) = delete;
    ItemInsert& operator=(const ItemInsert&) = delete;

    // False with the database's message when the row was not added; the row's statement alone
    // is undone then.
    bool add(const QString& table, const ItemRecord& item, QString& error) {
        sqlite3_stmt* statement = statementFor(table, error);
        if (!statement) return false;
        const QString searchterms = item.name.toLower();
        const QString id = item.id.toUpper();
        const auto text = [statement](int at, const QString& value) {
            // An empty text binds as '' rather than NULL, as the item windows store it.
            static const char16_t empty[] = u"";
            const void* data = value.isNull() ? static_cast<const void*>(empty)
                                              : static_cast<const void*>(value.utf16());
            sqlite3_bind_text16(statement, at, data, int(value.size() * 2), SQLITE_TRANSIENT);
        };
        text(1, item.name);
        text(2, searchterms);
        text(3, item.category);
        text(4, id);
        sqlite3_bind_double(statement, 5, item.price);
        sqlite3_bind_int(statement, 6, item.quantity);
        text(7, item.description);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        if (!done) error = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return done;
    }

private:
    sqlite3_stmt* statementFor(const QString& table, QString& error) {
        const QString key = CategoryNameKey(table);
        if (sqlite3_stmt* made = statements_.value(key)) return made;
        const QByteArray sql =
            (QStringLiteral("INSERT INTO ") + Database::QuoteIdentifier(table) +
             QStringLiteral(" (Name, Searchterms, Category, ID, Price, Quantity, Description) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"))
                .toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (!db_.handle() || sqlite3_prepare_v2(db_.handle(), sql.constData(), int(sql.size()),
                                                &statement, nullptr) != SQLITE_OK) {
            error = db_.handle() ? QString::fromUtf8(sqlite3_errmsg(db_.handle()))
                                 : QStringLiteral("The database is not connected.");
            sqlite3_finalize(statement);
            return nullptr;
        }
        statements_.insert(key, statement);
        return statement;
    }

    Database& db_;
    QHash<QString, sqlite3_stmt*> statements_;
};

class LineImport {
public:
    LineImport(Database& db, InventoryImport::Outcome& out) : db_(db), out_(out), insert_(db) {}

    bool readCategories() {
        const std::optional<QStringList> entries = ItemStore::categoryEntries(db_);
        if (!entries) return false;
        for (const QString& entry : *entries) {
            const QString name = CategoryEntry::name(entry);
            // The first entry of a name is the one the search and the cart find.
            if (!categories_.contains(CategoryNameKey(name)))
                categories_.insert(CategoryNameKey(name), {name, false});
        }
        return true;
    }

    // Adds the line's item; "" when it was added, else why not.
    QString add(const QStringList& f) {
        if (f[Name].isEmpty()) return QStringLiteral("no name");
        if (f[Category].isEmpty()) return QStringLiteral("no category");
        // The separator starts with ":", which few texts hold; only those are looked into.
        const auto hasColon = [&f](Field field) { return f[field].contains(u':'); };
        for (const Field field : {Name, Category, Information, Sales, Id})
            if (hasColon(field) && f[field].contains(ItemRecord::kDetailsSeparator))
                return QStringLiteral("a field holds \"%1\"").arg(ItemRecord::kDetailsSeparator);
        const QString wholesale = platform::Str(Globals::getAmount(f[Wholesale]));
        const QString cost = platform::Str(Globals::getAmount(f[Cost]));
        if ((hasColon(Information) || hasColon(Sales)) &&
            !ItemRecord::detailsKeepParts(f[Information], wholesale, cost, f[Sales]))
            return QStringLiteral("its information or sales text would not read back");

        const QString converted = ConvertCategoryName(f[Category]);
        const QString key = CategoryNameKey(converted);
        auto known = categories_.find(key);
        const bool isNew = known == categories_.end();
        if (isNew) {
            const QString invalid = CategoryNameCheck::invalidName(converted);
            if (!invalid.isEmpty()) return invalid;
        }

        ItemRecord item;
        item.name = f[Name];
        item.category = isNew ? converted : known->name;
        item.id = f[Id];
        item.price = Globals::getAmount(f[Retail]);
        item.quantity = platform::ValInt32(f[Stock]);
        item.description = ItemRecord::composeDetails(f[Information], wholesale, cost, f[Sales]);

        // One statement is undone alone when it fails; a line that also makes its category
        // runs under a savepoint of its own, so that it lands whole or not at all.
        QString error;
        if (!isNew && known->tableReady)
            return insert_.add(item.category, item, error) ? QString() : refusal(error);
        if (!db_.Savepoint(kLineMark)) return failed();
        const QString entry = CategoryEntry::compose(item.category, QStringLiteral("0"), QString());
        // The table comes before its entry, so no entry names a missing table.
        const bool stored =
            (db_.TableExists(item.category) ||
             ItemStore::createCategoryTable(db_, item.category, ItemStore::ColumnOrder::B)) &&
            (!isNew || ItemStore::addCategoryEntry(db_, entry));
        if (!stored || !insert_.add(item.category, item, error)) {
            const QString reason = stored ? refusal(error) : failed();
            db_.RollbackToSavepoint(kLineMark);
            return reason;
        }
        if (!db_.ReleaseSavepoint(kLineMark)) return failed();
        if (isNew) {
            categories_.insert(key, {item.category, true});
            out_.newCategories.append(entry);
        } else {
            known->tableReady = true;
        }
        return QString();
    }

    // The database dropped the whole pending change (a full disk, a read or write error).
    bool lost() const { return !db_.inTransaction(); }

private:
    QString failed() const { return refusal(db_.ErrorMessage()); }
    static QString refusal(const QString& error) {
        return QStringLiteral("the database refused it (%1)").arg(error);
    }

    Database& db_;
    InventoryImport::Outcome& out_;
    ItemInsert insert_;
    QHash<QString, KnownCategory> categories_;
};

}  // namespace

std::optional<QString> InventoryImport::decode(const QByteArray& bytes) {
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (utf8.hasError()) {
        // Bytes 0x80 to 0x9F are control characters in Latin-1: such a file is in another
        // encoding, or no text at all.
        for (const char c : body)
            if (const auto u = static_cast<unsigned char>(c); u >= 0x80 && u < 0xA0)
                return std::nullopt;
        text = QString::fromLatin1(body);
    }
    for (const QChar c : text)
        if (!isTextCharacter(c.unicode())) return std::nullopt;
    return text;
}

InventoryImport::Outcome InventoryImport::run(Database& db, const QString& text,
                                              const Progress& progress, const Commit& commit) {
    Outcome out;
    const auto fail = [&db, &out](const QString& reason) {
        db.Rollback();
        out = Outcome();
        out.failure = reason;
        return out;
    };
    // The mark takes the write lock, so the category list read next stays as read until the
    // commit.
    if (!db.Savepoint(kImportMark))
        return fail(QStringLiteral("The import could not start: ") + db.ErrorMessage());
    LineImport lines(db, out);
    if (!lines.readCategories())
        return fail(QStringLiteral("The category list could not be read: ") + db.ErrorMessage());

    CsvReader reader(text);
    QStringList fields;
    bool heading = true;
    int sinceReport = 0;
    while (reader.next(fields)) {
        const int line = reader.recordLine();
        if (heading) {
            heading = false;
            if (fields != InventoryCsv::header())
                out.skipped.append({line, QStringLiteral("read as the column headings")});
            continue;
        }
        if (progress && ++sinceReport >= kProgressEvery) {
            sinceReport = 0;
            if (!progress(reader.position(), reader.size())) {
                out.cancelled = true;
                out.cancelledAtLine = line;
                break;
            }
        }
        // A blank line holds nothing to skip.
        if (fields.size() == 1 && fields[0].isEmpty()) continue;
        while (fields.size() < kFields) fields.append(QString());
        const QString refused = lines.add(fields);
        if (refused.isEmpty()) {
            ++out.added;
            continue;
        }
        if (lines.lost())
            return fail(QStringLiteral("The import stopped at line %1 and nothing was imported: %2")
                            .arg(line)
                            .arg(db.ErrorMessage()));
        out.skipped.append({line, refused});
    }

    if (!db.ReleaseSavepoint(kImportMark))
        return fail(QStringLiteral("The import could not be finished: ") + db.ErrorMessage());
    out.committed = commit ? commit() : db.Commit();
    if (!out.committed) {
        db.Rollback();
        const Outcome kept = out;
        out = Outcome();
        out.failure =
            QStringLiteral("The imported items could not be saved; nothing was imported.");
        out.skipped = kept.skipped;
    }
    return out;
}

QString InventoryImport::summary(const Outcome& outcome) {
    if (!outcome.failure.isEmpty()) return outcome.failure;
    QStringList parts;
    parts << (outcome.added == 1 ? QStringLiteral("1 item was imported.")
                                 : QStringLiteral("%1 items were imported.").arg(outcome.added));
    if (!outcome.newCategories.isEmpty()) {
        QStringList names;
        for (const QString& entry : outcome.newCategories) names << CategoryEntry::name(entry);
        parts << QStringLiteral("New categories: %1.").arg(names.join(QStringLiteral(", ")));
    }
    if (outcome.cancelled)
        parts << QStringLiteral("The import was stopped at line %1; the items before it are kept.")
                     .arg(outcome.cancelledAtLine);
    if (!outcome.skipped.isEmpty()) {
        parts << (outcome.skipped.size() == 1
                      ? QStringLiteral("1 line was skipped:")
                      : QStringLiteral("%1 lines were skipped:").arg(outcome.skipped.size()));
        // Reasons in the order they first came up, each with its first few lines.
        QStringList reasons;
        QHash<QString, QList<int>> linesOf;
        for (const Skipped& skip : outcome.skipped) {
            if (!linesOf.contains(skip.reason)) reasons << skip.reason;
            linesOf[skip.reason].append(skip.line);
        }
        for (const QString& reason : reasons) {
            const QList<int>& lines = linesOf[reason];
            QStringList named;
            for (qsizetype i = 0; i < lines.size() && i < kLinesNamed; ++i)
                named << QString::number(lines[i]);
            QString list =
                (lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
                named.join(QStringLiteral(", "));
            if (lines.size() > kLinesNamed)
                list += QStringLiteral(" and %1 more").arg(lines.size() - kLinesNamed);
            parts << QStringLiteral("- %1: %2").arg(reason, list);
        }
    }
    return parts.join(u'\n');
}
