#include "exchange/InventoryImport.h"

#include <sqlite3.h>

#include <QHash>
#include <QStringDecoder>
#include <cmath>
#include <limits>

#include "exchange/CsvText.h"
#include "exchange/InventoryCsv.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/CategoryNameCheck.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/TextEncoding.h"
#include "store/CategoryName.h"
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
            // As UTF-8, as the database layer binds every text: UTF-16 would lose a leading
            // U+FEFF, taken for a byte-order mark. An empty text binds as '' rather than NULL
            // (constData() is never null), as the item windows store it.
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text64(statement, at, utf8.constData(), sqlite3_uint64(utf8.size()),
                                SQLITE_TRANSIENT, SQLITE_UTF8);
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
    QString add(const QStringList& f, int line) {
        if (f[Name].isEmpty()) return QStringLiteral("no name");
        if (f[Category].isEmpty()) return QStringLiteral("no category");
        // A sale writes the name and the ID into one line of its record.
        for (const Field field : {Name, Id})
            if (f[field].contains(u'\r') || f[field].contains(u'\n'))
                return QStringLiteral("a line break in its name or ID");
        // The separator starts with ":", which few texts hold; only those are looked into.
        const auto hasColon = [&f](Field field) { return f[field].contains(u':'); };
        for (const Field field : {Name, Category, Information, Sales, Id})
            if (hasColon(field) && f[field].contains(ItemRecord::kDetailsSeparator))
                return QStringLiteral("a field holds \"%1\"").arg(ItemRecord::kDetailsSeparator);
        double amounts[3] = {};
        QStringList unread;
        for (const Field field : {Retail, Wholesale, Cost}) {
            const InventoryImport::Amount amount = InventoryImport::readAmount(f[field]);
            const QString& heading = InventoryCsv::header()[field];
            if (amount.reading == InventoryImport::Amount::Reading::BadComma)
                return QStringLiteral("a comma in %1 that is no thousands separator").arg(heading);
            if (amount.reading == InventoryImport::Amount::Reading::NoNumber) unread << heading;
            amounts[field - Retail] = amount.value;
        }
        const QString wholesale = platform::Str(amounts[Wholesale - Retail]);
        const QString cost = platform::Str(amounts[Cost - Retail]);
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
        item.price = amounts[0];
        item.quantity = platform::ValInt32(f[Stock]);
        item.description = ItemRecord::composeDetails(f[Information], wholesale, cost, f[Sales]);

        // One statement is undone alone when it fails; a line that also makes its category
        // runs under a savepoint of its own, so that it lands whole or not at all.
        // Named only once the item is in.
        const auto added = [this, &unread, line] {
            for (const QString& field : std::as_const(unread)) out_.unread.append({line, field});
            return QString();
        };
        QString error;
        if (!isNew && known->tableReady)
            return insert_.add(item.category, item, error) ? added() : refusal(error);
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
        return added();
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

// Whether the text reads as an inventory file: its heading line is ours, or a line after it
// gives a name and a category each in a column of its own. A file split by another separator
// (";" or tab, as spreadsheets write where the comma is the decimal mark) gives none and would
// only be imported as junk.
bool splitsIntoColumns(const QString& text) {
    CsvReader reader(text, kFields);
    QStringList fields;
    if (!reader.next(fields) || fields == InventoryCsv::header()) return true;
    const auto ownColumn = [](const QString& field) {
        return !field.isEmpty() && !field.contains(u';') && !field.contains(u'\t');
    };
    bool anyLine = false;
    while (reader.next(fields)) {
        if (reader.unclosedQuote() || (fields.size() == 1 && fields[0].isEmpty())) continue;
        if (fields.size() >= 2 && ownColumn(fields[Name]) && ownColumn(fields[Category]))
            return true;
        anyLine = true;
    }
    return !anyLine;
}

}  // namespace

std::optional<InventoryImport::Decoded> InventoryImport::decode(const QByteArray& bytes) {
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    Decoded decoded{utf8.decode(body), QStringLiteral("UTF-8")};
    if (utf8.hasError()) {
        std::optional<QString> windows = platform::TextEncoding::decodeWindows1252(body);
        if (!windows) return std::nullopt;
        decoded = {std::move(*windows), QStringLiteral("Windows-1252")};
    }
    for (const QChar c : std::as_const(decoded.text))
        if (!isTextCharacter(c.unicode())) return std::nullopt;
    return decoded;
}

InventoryImport::Amount InventoryImport::readAmount(QStringView field) {
    const QStringView text = field.trimmed();
    if (text.isEmpty()) return {};
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype n = text.size();
    // The number starts at its first digit, or at the sign or point right before it; what comes
    // first is a currency symbol and blanks, a minus sign perhaps among them ("-$5", "$ -5").
    bool negative = false;
    qsizetype at = 0;
    for (; at < n && !isDigit(text[at]) && text[at] != u','; ++at) {
        if (text[at] == u'-') negative = true;
        if (text[at] == u'.' && at + 1 < n && isDigit(text[at + 1])) break;
    }
    if (at == n) return {Amount::Reading::NoNumber, 0};
    // The run of digits, commas and points that makes the number; text after it is passed
    // over as `Val` passes it over. A comma only groups thousands: after a digit, before the
    // point, with exactly three digits after it.
    QString number = negative ? QStringLiteral("-") : QString();
    bool point = false;
    for (; at < n; ++at) {
        const QChar c = text[at];
        if (c == u',') {
            qsizetype digits = 0;
            while (at + 1 + digits < n && isDigit(text[at + 1 + digits])) ++digits;
            if (point || at == 0 || !isDigit(text[at - 1]) || digits != 3)
                return {Amount::Reading::BadComma, 0};
            continue;
        }
        if (c == u'.') {
            if (point) break;
            point = true;
        } else if (!isDigit(c)) {
            break;
        }
        number += c;
    }
    number += text.sliced(at);
    const double value = platform::Val(number);
    // Val reads a number past the largest double as the largest; no price is that.
    if (std::abs(value) == std::numeric_limits<double>::max())
        return {Amount::Reading::NoNumber, 0};
    return {Amount::Reading::Read, value};
}

InventoryImport::Outcome InventoryImport::run(Database& db, const QString& text,
                                              const Progress& progress, const Commit& commit) {
    Outcome out;
    if (!splitsIntoColumns(text)) {
        out.failure = QStringLiteral(
                          "Nothing was imported: the lines of the file do not split into the "
                          "columns of an inventory file. The import reads fields separated by "
                          "commas (\",\"), under this heading line:\n%1")
                          .arg(InventoryCsv::header().join(u','));
        return out;
    }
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

    CsvReader reader(text, kFields);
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
        if (reader.unclosedQuote()) {
            out.skipped.append({line, QStringLiteral("unclosed quote")});
            continue;
        }
        // A blank line holds nothing to skip.
        if (fields.size() == 1 && fields[0].isEmpty()) continue;
        while (fields.size() < kFields) fields.append(QString());
        const QString refused = lines.add(fields, line);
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

namespace {

// "- what: line 3, 7 and 2 more" for each thing in the order it first came up.
QStringList byLines(const QList<QPair<QString, int>>& items) {
    QStringList order;
    QHash<QString, QList<int>> linesOf;
    for (const auto& [what, line] : items) {
        if (!linesOf.contains(what)) order << what;
        linesOf[what].append(line);
    }
    QStringList parts;
    for (const QString& what : std::as_const(order)) {
        const QList<int>& lines = linesOf[what];
        QStringList named;
        for (qsizetype i = 0; i < lines.size() && i < InventoryImport::kLinesNamed; ++i)
            named << QString::number(lines[i]);
        QString list = (lines.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
                       named.join(QStringLiteral(", "));
        if (lines.size() > InventoryImport::kLinesNamed)
            list += QStringLiteral(" and %1 more").arg(lines.size() - InventoryImport::kLinesNamed);
        parts << QStringLiteral("- %1: %2").arg(what, list);
    }
    return parts;
}

}  // namespace

QString InventoryImport::summary(const Outcome& outcome, const QString& encoding) {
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
        QList<QPair<QString, int>> reasons;
        for (const Skipped& skip : outcome.skipped) reasons.append({skip.reason, skip.line});
        parts << byLines(reasons);
    }
    if (!outcome.unread.isEmpty()) {
        parts << QStringLiteral("Amounts without a number that could be read were imported as 0:");
        QList<QPair<QString, int>> fields;
        for (const Unread& field : outcome.unread) fields.append({field.field, field.line});
        parts << byLines(fields);
    }
    if (!encoding.isEmpty()) parts << QStringLiteral("The file was read as %1.").arg(encoding);
    return parts.join(u'\n');
}
