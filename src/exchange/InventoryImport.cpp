#include "exchange/InventoryImport.h"

#include <sqlite3.h>

#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "exchange/CsvRecords.h"
#include "exchange/CsvText.h"
#include "exchange/InventoryCsv.h"
#include "exchange/PlainAmount.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/CategoryNameCheck.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/TextEncoding.h"
#include "store/CategoryName.h"
#include "store/CategoryNameMatch.h"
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

// Blanks around a number, the invisible ones (a zero-width space, a stray byte-order mark)
// among them.
bool isBlank(QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; }

// The marks that group the digits of a whole number by three: the comma, the apostrophe and
// the blanks spreadsheets write there.
bool isGroupMark(QChar c) {
    const char16_t u = c.unicode();
    return u == u',' || u == u'\'' || u == u' ' || u == 0x00A0 || u == 0x2009 || u == 0x202F;
}

// The signs that may stand between the digits of a number, as the export writes it or as the
// user's language does (`decimal`, `group`): the point, the comma, apostrophes and the
// language's own signs.
bool isNumberSeparator(QChar c, const QString& decimal, const QString& group) {
    return c == u'.' || c == u',' || c == u'\'' || c == QChar(0x2019) || decimal.contains(c) ||
           group.contains(c);
}

// A text without a digit holds no number, however it reads otherwise ("n/a", "-", "$"): the
// full reader reads none there.
bool hasDigit(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

bool isAsciiDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether a convention in which `sign` can only group may read the number: the sign stands
// before exactly three digits wherever it stands, or two before the sign again where the
// convention groups lakhs too (`lakhs`: "12,34,567"). False only where it surely cannot
// ("12.50" where "." groups), which spares reading the number that way; a number of other
// characters than ASCII digits and signs is left to the reader.
bool mayGroupWith(QStringView number, QChar sign, bool lakhs) {
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (number[i].unicode() >= 0x80) return true;
        if (number[i] != sign) continue;
        qsizetype digits = 0;
        while (i + 1 + digits < number.size() && isAsciiDigits(number.sliced(i + 1 + digits, 1)))
            ++digits;
        // A lakh's pair of digits is never the last group.
        const bool pair = lakhs && digits == 2 && i + 3 < number.size() && number[i + 3] == sign;
        if (digits != 3 && !pair) return false;
    }
    return true;
}

// The length of the currency symbol or word at `at`, 0 when none is there: letters and currency
// signs ("$", "EUR", "US$", "zł"), with "." and "/" after a letter or "/" ("Rs.", "S/.",
// "kr."). A point after a sign is the number's own ("$.50").
qsizetype symbolLength(QStringView text, qsizetype at) {
    qsizetype end = at;
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        if (c.isLetter() || c.category() == QChar::Symbol_Currency) continue;
        const bool mark = (c == u'.' || c == u'/') && end > at &&
                          (text[end - 1].isLetter() || text[end - 1] == u'/');
        if (!mark) break;
    }
    return end - at;
}

// InventoryImport::readAmount, where the convention the field shows is worked out only when
// `showConvention` asks for it: the lines of a file are read knowing the file's convention.
// With `ownSymbolFirst` the program's own symbol that the text starts with is taken before
// anything else.
InventoryImport::Amount readField(QStringView field, QStringView currency,
                                  InventoryImport::Convention convention, const QLocale& locale,
                                  bool showConvention, bool ownSymbolFirst = false);

// A line's fields, as many as the heading has.
using Fields = std::array<QStringView, kFields>;

// A category the import may put items into: a stored one or one it made.
struct KnownCategory {
    QString name;
    // The table is known to exist.
    bool tableReady = false;
    // The insert into its table, once prepared.
    sqlite3_stmt* insert = nullptr;
};

// A number's text as Str writes it, made without a string of its own.
class NumberText {
public:
    NumberText() = default;
    explicit NumberText(double value) : size_(platform::writeNumber(value, text_)) {}
    QLatin1StringView view() const { return QLatin1StringView(text_, size_); }
    QString toString() const { return view().toString(); }

private:
    char text_[platform::kLongestNumberText];
    int size_ = 0;
};

// What a line adds: its item's columns, its details in their parts.
struct ItemRow {
    QStringView name;
    QString category;
    QStringView id;
    double price = 0;
    int quantity = 0;
    QStringView information;
    QLatin1StringView wholesale;
    QLatin1StringView cost;
    QLatin1StringView sales;
};

enum class Case { Kept, Lower, Upper };

// The UTF-8 bytes of `text` (in `change`'s case, as QString's toLower and toUpper make it) in
// `into`, whose room is used again: most texts are ASCII, whose bytes are their characters.
void setUtf8(QByteArray& into, QStringView text, Case change) {
    const qsizetype n = text.size();
    into.resize(n);
    char* out = into.data();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0x80) {
            QString whole = text.toString();
            if (change == Case::Lower) whole = std::move(whole).toLower();
            if (change == Case::Upper) whole = std::move(whole).toUpper();
            into = whole.toUtf8();
            return;
        }
        if (change == Case::Lower && c >= u'A' && c <= u'Z') c += u'a' - u'A';
        if (change == Case::Upper && c >= u'a' && c <= u'z') c -= u'a' - u'A';
        out[i] = char(c);
    }
}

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
    // `cached` keeps the table's statement for the next row, found then without its name.
    bool add(const QString& table, const ItemRow& row, QString& error,
             sqlite3_stmt** cached = nullptr) {
        sqlite3_stmt* statement = cached && *cached ? *cached : statementFor(table, error);
        if (!statement) return false;
        if (cached) *cached = statement;
        setUtf8(name_, row.name, Case::Kept);
        setUtf8(searchterms_, row.name, Case::Lower);
        setUtf8(category_, row.category, Case::Kept);
        setUtf8(id_, row.id, Case::Upper);
        setUtf8(description_, row.information, Case::Kept);
        // Its parts copied into room made once.
        const std::array<QLatin1StringView, 3> parts{row.wholesale, row.cost, row.sales};
        qsizetype at = description_.size();
        qsizetype size = at;
        for (const QLatin1StringView part : parts) size += kSeparator.size() + part.size();
        description_.resize(size);
        char* const out = description_.data();
        for (const QLatin1StringView part : parts) {
            std::memcpy(out + at, kSeparator.constData(), size_t(kSeparator.size()));
            at += kSeparator.size();
            if (!part.isEmpty()) std::memcpy(out + at, part.data(), size_t(part.size()));
            at += part.size();
        }
        // As UTF-8, as the database layer binds every text: UTF-16 would lose a leading U+FEFF,
        // taken for a byte-order mark. An empty text binds as '' rather than NULL (constData()
        // is never null), as the item windows store it. The bytes stay put until the step is
        // done, and every value is bound again for the next row.
        const auto text = [statement](int at, const QByteArray& utf8) {
            sqlite3_bind_text64(statement, at, utf8.constData(), sqlite3_uint64(utf8.size()),
                                SQLITE_STATIC, SQLITE_UTF8);
        };
        text(1, name_);
        text(2, searchterms_);
        text(3, category_);
        text(4, id_);
        sqlite3_bind_double(statement, 5, row.price);
        sqlite3_bind_int(statement, 6, row.quantity);
        text(7, description_);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        if (!done) error = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        sqlite3_reset(statement);
        return done;
    }

private:
    sqlite3_stmt* statementFor(const QString& table, QString& error) {
        // Most lines name their table as an earlier line did: found without its key.
        if (sqlite3_stmt* named = byName_.value(table)) return named;
        const QString key = CategoryNameKey(table);
        if (sqlite3_stmt* made = statements_.value(key)) {
            byName_.insert(table, made);
            return made;
        }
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
        byName_.insert(table, statement);
        return statement;
    }

    inline static const QByteArray kSeparator = ItemRecord::kDetailsSeparator.toUtf8();

    Database& db_;
    // By the tables' keys, and by the names the lines gave them.
    QHash<QString, sqlite3_stmt*> statements_;
    QHash<QString, sqlite3_stmt*> byName_;
    // The bound texts of the row being added.
    QByteArray name_;
    QByteArray searchterms_;
    QByteArray category_;
    QByteArray id_;
    QByteArray description_;
};

// Why a line was not added, "" when it was; with what it held where the reason alone does not
// say it.
struct Refusal {
    Refusal(QString reason = QString(), QString detail = QString())
        : reason(std::move(reason)), detail(std::move(detail)) {}
    QString reason;
    QString detail;
};

class LineImport {
public:
    using Reading = InventoryImport::Amount::Reading;

    LineImport(Database& db, InventoryImport::Outcome& out)
        : db_(db), out_(out), insert_(db), currency_(Globals::Currency) {}

    bool readCategories() {
        const std::optional<QStringList> entries = ItemStore::categoryEntries(db_);
        if (!entries) return false;
        // The first entry of a name is the one the search and the cart find, and the one the
        // match finds.
        for (const QString& entry : *entries) {
            const QString name = CategoryEntry::name(entry);
            names_.add(name);
            categories_.append({name, false, nullptr});
        }
        return true;
    }

    // Adds the line's item; no reason when it was added, else why not.
    Refusal add(const Fields& f, int line) {
        if (f[Name].isEmpty()) return QStringLiteral("no name");
        // A line names a stored category exactly as the export writes it, blanks at its ends
        // and all; a name no stored category has exactly is taken without those blanks.
        const std::optional<qsizetype> known = find(f[Category]);
        const QString newName = known ? QString() : NewCategoryName(f[Category].toString());
        if (!known && newName.isEmpty()) return QStringLiteral("no category");
        // A sale writes the name and the ID into one line of its record.
        for (const Field field : {Name, Id})
            if (!f[field].isEmpty() && (f[field].contains(u'\r') || f[field].contains(u'\n')))
                return QStringLiteral("a line break in its name or ID");
        // The separator starts with ":", which few texts hold; only those are looked into.
        const auto hasColon = [&f](Field field) {
            return !f[field].isEmpty() && f[field].contains(u':');
        };
        for (const Field field : {Name, Category, Information, Sales, Id})
            if (hasColon(field) && f[field].contains(ItemRecord::kDetailsSeparator))
                return QStringLiteral("a field holds \"%1\"").arg(ItemRecord::kDetailsSeparator);
        // The numbers in the order of their columns; the first that cannot be read skips the
        // line.
        double numbers[kFields] = {};
        std::array<bool, kFields> unread{};
        for (const Field field : {Stock, Sales, Retail, Wholesale, Cost}) {
            // An empty field is 0, as the reader reads it: the commonest field of a short line.
            if (f[field].isEmpty()) continue;
            if (const std::optional<double> plain = plain_.read(f[field], out_.convention)) {
                numbers[field] = *plain;
                continue;
            }
            // Read as 0 without the full reader; only blanks are no text to tell of.
            if (!hasDigit(f[field])) {
                unread[field] = !f[field].trimmed().isEmpty();
                continue;
            }
            const InventoryImport::Amount amount =
                readField(f[field], currency_, out_.convention, locale_, false);
            const QString& heading = InventoryCsv::header()[field];
            switch (amount.reading) {
                case Reading::Read:
                    break;
                case Reading::NoNumber:
                    unread[field] = true;
                    break;
                case Reading::BadComma:
                    return QStringLiteral("a comma in %1 that is no thousands separator")
                        .arg(heading);
                case Reading::OtherText:
                    return QStringLiteral("text besides the number in %1").arg(heading);
                case Reading::TooLarge:
                    return QStringLiteral("a number too large in %1").arg(heading);
                case Reading::Ambiguous:
                    return {QStringLiteral("an amount in %1 that reads two ways").arg(heading),
                            QStringLiteral("\"%1\" as %2 or %3")
                                .arg(f[field].trimmed(), platform::Str(amount.value),
                                     platform::Str(amount.other))};
                case Reading::OtherConvention:
                    return {QStringLiteral("an amount in %1 that reads only where \"%2\" is the "
                                           "decimal sign, unlike the rest of the file")
                                .arg(heading, out_.convention == InventoryImport::Convention::Point
                                                  ? QStringLiteral(",")
                                                  : QStringLiteral(".")),
                            QStringLiteral("\"%1\"").arg(f[field].trimmed())};
            }
            numbers[field] = amount.value;
        }
        // A stock count is whole: a fraction is refused rather than dropped. Unit sales keep
        // theirs, as a sale of part of an item counts it.
        if (numbers[Stock] != std::trunc(numbers[Stock]))
            return QStringLiteral("a fraction in %1, which counts whole items")
                .arg(InventoryCsv::header()[Stock]);
        const std::optional<int> stock = platform::WholeInt32(numbers[Stock]);
        if (!stock)
            return QStringLiteral("a number too large in %1").arg(InventoryCsv::header()[Stock]);
        // A blank unit sales field stays blank.
        const NumberText sales =
            f[Sales].trimmed().isEmpty() ? NumberText() : NumberText(numbers[Sales]);
        const NumberText wholesale(numbers[Wholesale]);
        const NumberText cost(numbers[Cost]);
        if (hasColon(Information) &&
            !ItemRecord::detailsKeepParts(f[Information].toString(), wholesale.toString(),
                                          cost.toString(), sales.toString()))
            return QStringLiteral("its information or sales text would not read back");

        const bool isNew = !known;
        if (isNew) {
            const QString invalid = CategoryNameCheck::invalidName(newName);
            if (!invalid.isEmpty()) return invalid;
        }

        const ItemRow item{f[Name],
                           isNew ? newName : categories_[*known].name,
                           f[Id],
                           numbers[Retail],
                           *stock,
                           f[Information],
                           wholesale.view(),
                           cost.view(),
                           sales.view()};

        // One statement is undone alone when it fails; a line that also makes its category
        // runs under a savepoint of its own, so that it lands whole or not at all.
        // Named only once the item is in.
        const auto added = [this, &unread, line] {
            for (int field = 0; field < kFields; ++field)
                if (unread[size_t(field)]) noteUnread(Field(field), line);
            return QString();
        };
        QString error;
        if (!isNew && categories_[*known].tableReady)
            return insert_.add(item.category, item, error, &categories_[*known].insert)
                       ? added()
                       : refusal(error);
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
            names_.add(item.category);
            found_.clear();
            foundTexts_.clear();
            categories_.append({item.category, true, nullptr});
            out_.newCategories.append(entry);
        } else {
            categories_[*known].tableReady = true;
        }
        return added();
    }

    // The database dropped the whole pending change (a full disk, a read or write error).
    bool lost() const { return db_.pendingLost() || !db_.inTransaction(); }

private:
    // The stored or made category the text of a line's category field names. The match is
    // asked once for each text while no category is added: a file names its few categories
    // over and over.
    // A text found before is looked up as it stands in the line, without a string made.
    std::optional<qsizetype> find(QStringView text) {
        if (const auto seen = found_.constFind(text); seen != found_.cend()) return *seen;
        const QString whole = text.toString();
        const std::optional<qsizetype> known = names_.find(ConvertCategoryName(whole));
        if (known) {
            // The key views the kept text, whose characters stay put while it is kept.
            foundTexts_.append(whole);
            found_.insert(QStringView(foundTexts_.last()), *known);
        }
        return known;
    }

    // A field of the line that held no number: counted, and its first few lines kept to tell.
    void noteUnread(Field field, int line) {
        qsizetype& at = unreadAt_[size_t(field)];
        if (at < 0) {
            at = out_.unread.size();
            out_.unread.append({InventoryCsv::header()[field], 0, {}});
        }
        InventoryImport::Unread& unread = out_.unread[at];
        ++unread.count;
        if (unread.lines.size() < InventoryImport::kLinesNamed) unread.lines.append(line);
    }

    QString failed() const { return refusal(db_.ErrorMessage()); }
    static QString refusal(const QString& error) {
        return QStringLiteral("the database refused it (%1)").arg(error);
    }

    Database& db_;
    InventoryImport::Outcome& out_;
    ItemInsert insert_;
    const QString currency_;
    // The language amounts may be written in besides the export's own convention.
    const QLocale locale_;
    const PlainAmount plain_{currency_};
    // In the order the match numbers them.
    QList<KnownCategory> categories_;
    CategoryNameMatch names_;
    // The categories found for the texts lines gave, until the next category is made.
    QHash<QStringView, qsizetype> found_;
    QStringList foundTexts_;
    // Where each field stands in the outcome's unread fields; -1 until one held no number.
    std::array<qsizetype, kFields> unreadAt_ = [] {
        std::array<qsizetype, kFields> none;
        none.fill(-1);
        return none;
    }();
};

template <typename List>
bool allEmpty(const List& fields) {
    return std::all_of(fields.begin(), fields.end(), [](const auto& f) { return f.isEmpty(); });
}

// The heading line is ours, also with the empty columns a spreadsheet may add after it.
template <typename List>
bool isOurHeading(const List& fields) {
    qsizetype count = fields.size();
    while (count > kFields && fields[count - 1].isEmpty()) --count;
    const QStringList& header = InventoryCsv::header();
    if (count != header.size()) return false;
    for (qsizetype i = 0; i < count; ++i)
        if (fields[i] != header[i]) return false;
    return true;
}

// A record's fields, into `fields`.
void fieldsOf(const CsvRecords& records, QVarLengthArray<QStringView, 2 * kFields>& fields) {
    fields.clear();
    for (qsizetype at = 0; at < records.fieldCount(); ++at) fields.append(records.field(at));
}

// Whether the text reads as an inventory file: its heading line is ours, or a line after it
// gives a name and a category each in a column of its own. A file split by another separator
// (";" or tab, as spreadsheets write where the comma is the decimal mark) gives none and would
// only be imported as junk.
bool splitsIntoColumns(CsvRecords& records) {
    QVarLengthArray<QStringView, 2 * kFields> fields;
    if (!records.next()) return true;
    fieldsOf(records, fields);
    if (isOurHeading(fields)) return true;
    const auto ownColumn = [](QStringView field) {
        return !field.isEmpty() && !field.contains(u';') && !field.contains(u'\t');
    };
    bool anyLine = false;
    while (records.next()) {
        fieldsOf(records, fields);
        if (records.quoting() != CsvReader::Quoting::Closed || allEmpty(fields)) continue;
        if (fields.size() >= 2 && ownColumn(fields[Name]) && ownColumn(fields[Category]))
            return true;
        anyLine = true;
    }
    return !anyLine;
}

// The records of a decoded file, read from its bytes where it keeps them.
CsvRecords recordsOf(const InventoryImport::Decoded& decoded) {
    if (decoded.utf8.isNull()) return CsvRecords(decoded.text);
    return CsvRecords(decoded.utf8, decoded.utf8From);
}

// Whether the bytes are UTF-8 throughout; none when they hold a character that is no text,
// which in UTF-8 only an ASCII byte can be. Nothing is decoded.
std::optional<bool> isUtf8Text(QByteArrayView bytes) {
    // Looked up by a table without a branch for each byte: a file's bytes are many.
    static const std::array<uchar, 256> kNoText = [] {
        std::array<uchar, 256> table{};
        for (int c = 0; c < 0x80; ++c) table[size_t(c)] = !isTextCharacter(char16_t(c));
        return table;
    }();
    uchar noText = 0;
    for (const char c : bytes) noText |= kNoText[uchar(c)];
    if (noText) return std::nullopt;
    return bytes.isValidUtf8();
}

// The lines, counted as CsvReader counts them, that hold the characters at `positions` (in
// order), each once.
QList<int> linesAt(const QString& text, const QList<qsizetype>& positions) {
    QList<int> lines;
    int line = 1;
    qsizetype at = 0;
    for (const qsizetype position : positions) {
        for (; at < position; ++at) {
            const char16_t c = text[at].unicode();
            if (c == u'\n' || (c == u'\r' && (at + 1 >= text.size() || text[at + 1] != u'\n')))
                ++line;
        }
        if (lines.isEmpty() || lines.last() != line) lines.append(line);
    }
    return lines;
}

}  // namespace

bool InventoryImport::ownSymbolLeads(QStringView text, QStringView currency) {
    const QStringView symbol = currency.trimmed();
    return !symbol.isEmpty() && text.startsWith(symbol) &&
           std::none_of(symbol.begin(), symbol.end(), [](QChar c) { return c.isDigit(); });
}

QString InventoryImport::Decoded::wholeText() const {
    return utf8.isNull() ? text : QString::fromUtf8(QByteArrayView(utf8).sliced(utf8From));
}

std::optional<InventoryImport::Decoded> InventoryImport::decode(const QByteArray& bytes) {
    const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const std::optional<bool> utf8Text = isUtf8Text(QByteArrayView(bytes).sliced(from));
    if (!utf8Text) return std::nullopt;
    if (*utf8Text) return Decoded{QString(), QStringLiteral("UTF-8"), {}, {}, bytes, from};
    const QByteArray body = bytes.sliced(from);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    Decoded decoded{utf8.decode(body), QStringLiteral("UTF-8"), {}, {}, {}, 0};
    if (utf8.hasError()) {
        // A file whose UTF-8 sequences could all be Windows-1252 text was written in
        // Windows-1252 throughout ("CAFÉ’S" holds one); only in a UTF-8 file are the other bytes
        // read another way, and their lines named.
        platform::TextEncoding::MixedText mixed =
            platform::TextEncoding::decodeUtf8OrWindows1252(body);
        if (mixed.utf8Text) {
            decoded.windows1252Lines = linesAt(mixed.text, mixed.windows1252At);
        } else {
            mixed = platform::TextEncoding::decodeWindows1252(body);
            decoded.encoding = QStringLiteral("Windows-1252");
        }
        decoded.text = std::move(mixed.text);
        decoded.unreadableLines = linesAt(decoded.text, mixed.undefinedAt);
    }
    for (const QChar c : std::as_const(decoded.text))
        if (!isTextCharacter(c.unicode())) return std::nullopt;
    return decoded;
}

InventoryImport::Amount InventoryImport::readAmount(QStringView field, QStringView currency,
                                                    Convention convention, const QLocale& locale) {
    return readField(field, currency, convention, locale, true);
}

namespace {

InventoryImport::Amount readField(QStringView field, QStringView currency,
                                  InventoryImport::Convention convention, const QLocale& locale,
                                  bool showConvention, bool ownSymbolFirst) {
    using Reading = InventoryImport::Amount::Reading;
    using Convention = InventoryImport::Convention;
    const QStringView text = field.trimmed();
    // The symbol as it stands in a field trimmed as this one is: the export writes " CHF" or a
    // tab and "kr" before the number, and the field's blanks take the symbol's with them.
    currency = currency.trimmed();
    const qsizetype n = text.size();
    if (n == 0) return {};
    // The program's own symbol is read as the export writes it, before everything else: one
    // that begins with a sign, a parenthesis or a separator ("-$", "(", "'") is that sign only
    // where the text reads no other way ("(1.00)" under "(").
    if (!ownSymbolFirst && InventoryImport::ownSymbolLeads(text, currency)) {
        const InventoryImport::Amount first =
            readField(field, currency, convention, locale, showConvention, true);
        if (first.reading != Reading::OtherText) return first;
    }
    const auto noNumber = [text] { return !hasDigit(text); };
    // The language's signs, asked of it once while it stays the same: an import reads every
    // amount of a file in one.
    struct Signs {
        QLocale locale;
        QString decimal;
        QString group;
    };
    thread_local std::optional<Signs> signs;
    if (!signs || signs->locale != locale)
        signs.emplace(Signs{locale, locale.decimalPoint(), locale.groupSeparator()});
    const QString& decimal = signs->decimal;
    const QString& group = signs->group;
    const auto separatorAt = [text, n, &decimal, &group](qsizetype i) {
        return i < n && isNumberSeparator(text[i], decimal, group);
    };
    const auto digitAt = [text, n](qsizetype i) { return i < n && text[i].isDigit(); };

    // The program's own symbol, at the start or the end of the number only, is taken before any
    // other reading of its letters: it may end in a point ("Rs.") that would otherwise start the
    // number. Another symbol ending in a point right before the digits ("CHF.13") may end before
    // that point as well; the number is then read both ways.
    qsizetype at = 0;
    bool pointMayStartNumber = false;
    const auto takeSymbol = [&](bool& taken) {
        if (taken) return false;
        const bool own = !currency.isEmpty() && text.sliced(at).startsWith(currency);
        const qsizetype length = own ? currency.size() : symbolLength(text, at);
        if (length == 0) return false;
        taken = true;
        at += length;
        pointMayStartNumber = !own && text[at - 1] == u'.' && digitAt(at);
        return true;
    };

    // Before the number: blanks, one sign or one opening parenthesis, one currency symbol.
    bool negative = false;
    bool sign = false;
    bool parenthesis = false;
    bool symbolBefore = false;
    if (ownSymbolFirst) takeSymbol(symbolBefore);
    for (;;) {
        if (at == n) return {noNumber() ? Reading::NoNumber : Reading::OtherText, 0};
        const QChar c = text[at];
        if (c.isDigit() || (separatorAt(at) && digitAt(at + 1))) break;
        if (isBlank(c)) {
            ++at;
        } else if ((c == u'-' || c == u'+') && !sign && !parenthesis) {
            sign = true;
            negative = c == u'-';
            ++at;
        } else if (c == u'(' && !sign && !parenthesis) {
            parenthesis = true;
            negative = true;
            ++at;
        } else if (!takeSymbol(symbolBefore)) {
            return {noNumber() ? Reading::NoNumber : Reading::OtherText, 0};
        }
    }
    const bool pointBefore = pointMayStartNumber;

    // The number: digits and the signs that may separate them, a blank only between digits.
    const qsizetype numberStart = at;
    while (at < n &&
           (text[at].isDigit() || separatorAt(at) || (isGroupMark(text[at]) && digitAt(at + 1))))
        ++at;
    const QStringView number = text.sliced(numberStart, at - numberStart);

    // After it: blanks, the closing parenthesis, one currency symbol.
    bool closed = false;
    bool symbolAfter = false;
    while (at < n) {
        const QChar c = text[at];
        if (isBlank(c)) {
            ++at;
        } else if (c == u')' && parenthesis && !closed) {
            closed = true;
            ++at;
        } else if (!takeSymbol(symbolAfter)) {
            return {Reading::OtherText, 0};
        }
    }
    if (parenthesis && !closed) return {Reading::OtherText, 0};

    // Every reading the number has by one way of writing numbers, with and without the point
    // before it. Where they differ, nobody can tell which was meant.
    using Readings = QVarLengthArray<double, 4>;
    const auto add = [negative](Readings& readings, QStringView plain) {
        const double value = platform::Val(plain);
        // "(0)" is no negative zero.
        const double signedValue = negative && value != 0 ? -value : value;
        if (!readings.contains(signedValue)) readings.append(signedValue);
    };
    const bool digitsOnly = isAsciiDigits(number);
    const auto readingsBy = [&](const auto& read) {
        Readings readings;
        // Digits alone read as themselves in every convention.
        if (digitsOnly)
            add(readings, number);
        else
            read(readings, number.toString());
        if (pointBefore) read(readings, u'.' + number.toString());
        return readings;
    };
    const auto plainBy = [&add](std::optional<QString> (*plain)(const QString&)) {
        return [&add, plain](Readings& readings, const QString& written) {
            if (const std::optional<QString> read = plain(written)) add(readings, *read);
        };
    };
    // Each convention's readings, only where they are needed: a file's lines are read in its
    // own convention, the other one asked only where that reads nothing.
    Readings point;
    Readings comma;
    const bool pointMayRead = mayGroupWith(number, u',', true);
    const bool commaMayRead = mayGroupWith(number, u'.', false);
    if (pointMayRead && (showConvention || convention != Convention::Comma))
        point = readingsBy(plainBy(platform::PlainPointNumber));
    if (commaMayRead && (showConvention || convention == Convention::Comma ||
                         (convention == Convention::Point && point.isEmpty())))
        comma = readingsBy(plainBy(platform::PlainCommaNumber));
    if (pointMayRead && convention == Convention::Comma && comma.isEmpty() && !showConvention)
        point = readingsBy(plainBy(platform::PlainPointNumber));
    Convention shows = Convention::Unknown;
    if (showConvention && !point.isEmpty() && comma.isEmpty()) shows = Convention::Point;
    if (showConvention && point.isEmpty() && !comma.isEmpty()) shows = Convention::Comma;
    // The user's language, both readings of a number it reads two ways among them.
    const auto inLocale = [&add, &locale](Readings& readings, const QString& written) {
        if (const std::optional<QString> typed = platform::PlainTyped(written, locale)) {
            add(readings, *typed);
        } else if (const auto twoWays = platform::TypedTwoWays(written, locale)) {
            add(readings, twoWays->asDecimal);
            add(readings, twoWays->asGrouping);
        }
    };

    Readings readings;
    if (convention == Convention::Unknown) {
        // As the export writes numbers and as the user's language does.
        readings = point;
        for (const double value : readingsBy(inLocale))
            if (!readings.contains(value)) readings.append(value);
    } else {
        readings = convention == Convention::Point ? point : comma;
        const Readings& other = convention == Convention::Point ? comma : point;
        if (readings.isEmpty() && !other.isEmpty())
            return {Reading::OtherConvention, other[0], 0, shows};
        // Signs of the user's language that neither convention knows ("\u066B" in Arabic).
        if (readings.isEmpty()) readings = readingsBy(inLocale);
    }
    if (readings.isEmpty())
        return {number.contains(u',') ? Reading::BadComma : Reading::OtherText, 0, 0, shows};
    // Val reads a number past the largest double as the largest.
    for (const double value : std::as_const(readings))
        if (std::abs(value) == std::numeric_limits<double>::max())
            return {Reading::TooLarge, 0, 0, shows};
    if (readings.size() > 1) return {Reading::Ambiguous, readings[0], readings[1], shows};
    return {Reading::Read, readings[0], 0, shows};
}

}  // namespace

namespace {

// The convention of the amounts of every record after the first (those broken by a quote left
// out). A pass that keeps nothing of a record once it has counted its amounts: the lines are
// read again, one by one, as they are imported.
InventoryImport::Convention conventionOfRecords(CsvRecords& records, QStringView currency) {
    using Convention = InventoryImport::Convention;
    qsizetype pointAmounts = 0;
    qsizetype commaAmounts = 0;
    // Asked once: a default locale made for each amount would cost more than reading it.
    const QLocale locale;
    const PlainAmount plain(currency);
    bool heading = true;
    while (records.next()) {
        if (std::exchange(heading, false) || records.quoting() != CsvReader::Quoting::Closed)
            continue;
        for (const Field field : {Stock, Sales, Retail, Wholesale, Cost}) {
            if (field >= records.fieldCount()) break;
            const QStringView amount = records.field(field);
            // A field without a digit (an empty one, "n/a") shows neither convention.
            if (!hasDigit(amount)) continue;
            // Read as a file of the point convention, which asks nothing of the language.
            const std::optional<Convention> shown = plain.shows(amount);
            switch (shown ? *shown
                          : InventoryImport::readAmount(amount, currency, Convention::Point, locale)
                                .shows) {
                case Convention::Point:
                    ++pointAmounts;
                    break;
                case Convention::Comma:
                    ++commaAmounts;
                    break;
                case Convention::Unknown:
                    break;
            }
        }
    }
    if (pointAmounts > commaAmounts) return Convention::Point;
    if (commaAmounts > pointAmounts) return Convention::Comma;
    return Convention::Unknown;
}

}  // namespace

InventoryImport::Convention InventoryImport::conventionOf(const QString& text,
                                                          QStringView currency) {
    CsvRecords records(text);
    return conventionOfRecords(records, currency);
}

InventoryImport::Outcome InventoryImport::run(Database& db, const QString& text,
                                              const Progress& progress, const Commit& commit) {
    return run(db, Decoded{text, QString(), {}, {}, {}, 0}, progress, commit);
}

InventoryImport::Outcome InventoryImport::run(Database& db, const Decoded& decoded,
                                              const Progress& progress, const Commit& commit) {
    Outcome out;
    if (CsvRecords columns = recordsOf(decoded); !splitsIntoColumns(columns)) {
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
    // Decided from all the lines before any is imported, so that every amount is read in the
    // same convention.
    CsvRecords amounts = recordsOf(decoded);
    out.convention = conventionOfRecords(amounts, Globals::Currency);
    LineImport lines(db, out);
    if (!lines.readCategories())
        return fail(QStringLiteral("The category list could not be read: ") + db.ErrorMessage());
    out.windows1252Lines = decoded.windows1252Lines;

    // One record at a time: what a line held is let go once it is imported.
    CsvRecords records = recordsOf(decoded);
    QVarLengthArray<QStringView, 2 * kFields> all;
    Fields fields;
    bool heading = true;
    int sinceReport = 0;
    const auto skip = [&out](int line, const QString& reason, const QString& detail = QString()) {
        out.skipped.append({line, reason, detail});
    };
    // The next line with an unreadable byte that a record may hold.
    auto unreadable = decoded.unreadableLines.cbegin();
    while (records.next()) {
        const int line = records.recordLine();
        const int endLine = records.recordEndLine();
        // A broken quote leaves no telling where the record was meant to end: none of the
        // lines it took becomes an item, nor a piece of one.
        if (records.quoting() != CsvReader::Quoting::Closed) {
            const QString reason = records.quoting() == CsvReader::Quoting::NeverClosed
                                       ? QStringLiteral("unclosed quote")
                                       : QStringLiteral("a quote that does not close a field");
            for (int broken = line; broken <= endLine; ++broken) skip(broken, reason);
            heading = false;
            continue;
        }
        fieldsOf(records, all);
        if (heading) {
            heading = false;
            if (!isOurHeading(all)) skip(line, QStringLiteral("read as the column headings"));
            continue;
        }
        if (progress && ++sinceReport >= kProgressEvery) {
            sinceReport = 0;
            if (!progress(records.done(), records.total())) {
                out.cancelled = true;
                out.cancelledAtLine = line;
                break;
            }
        }
        // A blank line, or one of separators only, holds nothing to skip.
        if (allEmpty(all)) continue;
        // Two exports joined: the second heading is no item.
        if (isOurHeading(all)) {
            skip(line, QStringLiteral("the heading line again"));
            continue;
        }
        while (unreadable != decoded.unreadableLines.cend() && *unreadable < line) ++unreadable;
        if (unreadable != decoded.unreadableLines.cend() && *unreadable <= endLine) {
            skip(line, QStringLiteral("a byte that is no character in UTF-8 or Windows-1252"));
            continue;
        }
        // Empty columns after the last one are nothing; text there means the line's columns
        // do not stand where the heading's do.
        if (all.size() > kFields &&
            !std::all_of(all.begin() + kFields, all.end(),
                         [](QStringView field) { return field.isEmpty(); })) {
            skip(line, QStringLiteral("more fields than the heading"));
            continue;
        }
        for (qsizetype at = 0; at < kFields; ++at)
            fields[at] = at < all.size() ? all[at] : QStringView();
        // Blanks around a name are no part of it, and a name of blanks is no name. A category
        // keeps its blanks until it is matched against the stored ones.
        fields[Name] = fields[Name].trimmed();
        const Refusal refused = lines.add(fields, line);
        if (refused.reason.isEmpty()) {
            ++out.added;
            continue;
        }
        if (lines.lost())
            return fail(QStringLiteral("The import stopped at line %1 and nothing was imported: %2")
                            .arg(line)
                            .arg(db.ErrorMessage()));
        skip(line, refused.reason, refused.detail);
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

// "line 3" or "lines 3, 7 and 2 more" for `count` lines whose first are `lines`, each line by
// its label (its number, and what it held where that tells more).
QString lineList(const QStringList& lines, qsizetype count) {
    const QStringList named = lines.mid(0, InventoryImport::kLinesNamed);
    QString list = (count == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) +
                   named.join(QStringLiteral(", "));
    if (count > named.size()) list += QStringLiteral(" and %1 more").arg(count - named.size());
    return list;
}
QString lineList(const QStringList& lines) { return lineList(lines, lines.size()); }

// "- what: line 3, 7 and 2 more" for each thing in the order it first came up.
QStringList byLines(const QList<QPair<QString, QString>>& items) {
    QStringList order;
    QHash<QString, QStringList> linesOf;
    for (const auto& [what, line] : items) {
        if (!linesOf.contains(what)) order << what;
        linesOf[what].append(line);
    }
    QStringList parts;
    for (const QString& what : std::as_const(order)) {
        // A reason that is a sentence of its own (a category name's refusal) ends with its
        // mark; the line list follows it without another.
        QString reason = what;
        while (reason.endsWith(u'.') || reason.endsWith(u'!')) reason.chop(1);
        parts << QStringLiteral("- %1: %2").arg(reason, lineList(linesOf[what]));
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
        QList<QPair<QString, QString>> reasons;
        for (const Skipped& skip : outcome.skipped) {
            QString label = QString::number(skip.line);
            if (!skip.detail.isEmpty()) label += QStringLiteral(" (%1)").arg(skip.detail);
            reasons.append({skip.reason, label});
        }
        parts << byLines(reasons);
    }
    if (!outcome.unread.isEmpty()) {
        parts << QStringLiteral("Amounts without a number that could be read were imported as 0:");
        for (const Unread& field : outcome.unread) {
            QStringList lines;
            for (const int line : field.lines) lines << QString::number(line);
            parts << QStringLiteral("- %1: %2").arg(field.field, lineList(lines, field.count));
        }
    }
    // Told where the user's own language may write numbers otherwise.
    if (outcome.convention == Convention::Comma)
        parts << QStringLiteral(
            "The amounts were read with \",\" as the decimal sign, as the "
            "file writes them.");
    if (!encoding.isEmpty()) parts << QStringLiteral("The file was read as %1.").arg(encoding);
    if (!outcome.windows1252Lines.isEmpty()) {
        QStringList lines;
        for (const int line : outcome.windows1252Lines) lines << QString::number(line);
        parts << QStringLiteral("Bytes that are not UTF-8 were read as Windows-1252 in %1.")
                     .arg(lineList(lines));
    }
    return parts.join(u'\n');
}
