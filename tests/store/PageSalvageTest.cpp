#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "support/AlertRecorder.h"
#include "support/ShopFile.h"
#include "support/StoreFile.h"
#include "support/TempAppFolder.h"
#include "support/TestFiles.h"

using platform::Database;
using Outcome = DatabaseRebuild::Outcome;

namespace {

// A damaged copy of a fixture: its bytes and what the damage took.
struct Damaged {
    QByteArray bytes;
    QSet<quint32> pages;
    // Whole pages left in the file.
    quint32 pagesLeft = 0;
};

void overwrite(Damaged& file, qint64 offset, qint64 length, QRandomGenerator& noise) {
    for (qint64 i = offset; i < std::min<qint64>(offset + length, file.bytes.size()); ++i)
        file.bytes[i] = char(noise.bounded(256));
}

void overwritePage(Damaged& file, quint32 page, int pageSize, QRandomGenerator& noise) {
    overwrite(file, qint64(page - 1) * pageSize, pageSize, noise);
    file.pages.insert(page);
}

void cut(Damaged& file, qint64 length, int pageSize) {
    file.bytes.truncate(length);
    file.pagesLeft = quint32(length / pageSize);
}

// One row as a rebuilt or salvaged store holds it.
struct KeptRow {
    QString table;
    ItemRecord item;
};

// A repair that gave no store: one row without a name, saying why.
QList<KeptRow> failed(const QString& why) {
    KeptRow row;
    row.table = why;
    return {row};
}

QList<KeptRow> keptRows(Database& db) {
    QList<KeptRow> rows;
    for (const QString& table : db.TableNames()) {
        if (SameCategoryName(table, ItemSchema::kCategoryList)) continue;
        auto set = ItemStore::allItems(db, table);
        if (!set) return failed(table + QStringLiteral(" does not read"));
        for (; !set->eof(); set->moveNext()) rows.append({table, ItemRecord::fromRecordSet(*set)});
    }
    return rows;
}

// Every kept row is a row of the fixture, in its table, with its values (its picture and
// details as they were unless a page of the row was damaged); every row on an intact leaf is
// kept, and so is every row in `readBySql`.
void checkKept(const ShopFile& shop, const QList<KeptRow>& kept, const Damaged& damage,
               const QSet<QString>& readBySql = {}) {
    QSet<QString> names;
    for (const KeptRow& row : kept) {
        const QString& name = row.item.name;
        const int at = shop.rowNamed(name);
        QVERIFY2(at >= 0, qPrintable("not in the fixture: " + row.table + " / " + name));
        QVERIFY2(!names.contains(name), qPrintable("kept twice: " + name));
        names.insert(name);
        const ItemRecord& original = shop.rows[at].item;
        QCOMPARE(row.table, shop.rows[at].table);
        QCOMPARE(row.item.id, original.id);
        QCOMPARE(row.item.category, original.category);
        QCOMPARE(row.item.price, original.price);
        QCOMPARE(row.item.quantity, original.quantity);
        // Bytes of a damaged page can read as a value of the right length (a zeroed last page
        // of a chain reads as its end): no reader can tell, SQLite included.
        if (shop.valuesIntact(at, damage.pages, damage.pagesLeft)) {
            QCOMPARE(row.item.image, original.image);
            QCOMPARE(row.item.description, original.description);
        }
    }
    for (const int at : shop.rowsOnIntactLeaves(damage.pages, damage.pagesLeft))
        QVERIFY2(names.contains(shop.rows[at].item.name),
                 qPrintable("a row on an intact leaf is lost: " + shop.rows[at].item.name));
    for (const QString& name : readBySql)
        QVERIFY2(names.contains(name), qPrintable("a row SQL reads is lost: " + name));
}

// The names of the rows SQL reads from the file at `path`, row by row.
QSet<QString> namesSqlReads(const QString& path, const ShopFile& shop) {
    QSet<QString> names;
    Database db;
    if (!db.Connect(path)) return names;
    for (const ShopRow& row : shop.rows) {
        auto set = db.SQLSelect(
            "SELECT Name FROM " + Database::QuoteIdentifier(row.table) + " WHERE rowid = ?",
            {row.rowid});
        if (set && !set->eof() && set->stringValue("Name") == row.item.name)
            names.insert(row.item.name);
    }
    return names;
}

// Repairs the damaged live file the way the program would: Rebuild Database when it opens,
// else a salvage of its pages into a fresh store. The rows kept, and the report.
QList<KeptRow> repair(const ShopFile& shop, DatabaseRebuild::Report& report) {
    auto live = std::make_shared<Database>();
    if (live->Connect(ItemSchema::livePath())) {
        Globals::thedatabase = live;
        Globals::categories = QStringList{QString()} + shop.entries;
        const Outcome outcome = DatabaseRebuild::Rebuild(&report);
        if (outcome != Outcome::Rebuilt) return failed(QStringLiteral("rebuild failed"));
        return keptRows(*Globals::thedatabase);
    }
    live.reset();
    const QString fresh = platform::AppFolder::filePath(QStringLiteral("Salvaged.rsd"));
    const Outcome outcome = DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh, &report);
    if (outcome != Outcome::Rebuilt) return failed(QStringLiteral("salvage failed"));
    Database db;
    if (!db.Connect(fresh)) return failed(QStringLiteral("salvaged file does not open"));
    return keptRows(db);
}

// Writes the damaged file at the live path, repairs it and checks the rows kept against the
// fixture (every row SQL reads kept too, where `bySql`).
QList<KeptRow> repairChecked(const ShopFile& shop, const Damaged& damage,
                             DatabaseRebuild::Report& report, bool bySql = false) {
    writeFile(ItemSchema::livePath(), damage.bytes);
    const QSet<QString> read =
        bySql ? namesSqlReads(ItemSchema::livePath(), shop) : QSet<QString>{};
    const QList<KeptRow> kept = repair(shop, report);
    checkKept(shop, kept, damage, read);
    return kept;
}

enum class Harm { InnerPage, RootPage, SchemaPage, Header, Cut, PageAppended };

// What a damaged page is filled with.
enum class Filling { Zeros, Noise, Text };

void fillPage(Damaged& file, quint32 page, int pageSize, Filling filling, QRandomGenerator& noise) {
    const qint64 start = qint64(page - 1) * pageSize;
    if (filling == Filling::Noise) {
        overwritePage(file, page, pageSize, noise);
        return;
    }
    const QByteArray text = QByteArrayLiteral("Sale ends Friday, all paint half price. ");
    for (int i = 0; i < pageSize; ++i)
        file.bytes[start + i] = filling == Filling::Zeros ? '\0' : text[i % text.size()];
    file.pages.insert(page);
}

// One damage that leaves every page but one whole, or every page whole and the header wrong.
enum class Misread {
    PageSize,
    Reserved,
    Fractions,
    ToOtherLeaf,
    ToOtherInner,
    ToListLeaf,
    ToFreedLeaf,
    ZeroedSector,
    NoisySector
};

// Salvages the file at the live path into a fresh store, and opens it.
std::unique_ptr<Database> salvaged(DatabaseRebuild::Report& report) {
    const QString fresh = platform::AppFolder::filePath(QStringLiteral("Salvaged.rsd"));
    if (DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh, &report) != Outcome::Rebuilt)
        return nullptr;
    auto db = std::make_unique<Database>();
    if (!db->Connect(fresh)) return nullptr;
    return db;
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint8(bytes[at + 3]);
}

// A varint of SQLite's record format at `at`, moving `at` past it.
quint64 varintAt(const QByteArray& bytes, qint64& at) {
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        const quint8 b = quint8(bytes[at++]);
        if (i == 8) return value << 8 | b;
        value = value << 7 | (b & 0x7f);
        if (!(b & 0x80)) break;
    }
    return value;
}

// The cells of the table leaf at `page`: where each starts, and where the third field of its
// record starts (past its Name and Searchterms).
QList<QPair<qint64, qint64>> cellsOf(const QByteArray& bytes, qint64 page) {
    QList<QPair<qint64, qint64>> cells;
    const int count = quint8(bytes[page + 3]) << 8 | quint8(bytes[page + 4]);
    for (int c = 0; c < count; ++c) {
        const qint64 cell =
            page + (quint8(bytes[page + 8 + 2 * c]) << 8 | quint8(bytes[page + 9 + 2 * c]));
        qint64 at = cell;
        varintAt(bytes, at);
        varintAt(bytes, at);
        const qint64 record = at;
        const quint64 headerSize = varintAt(bytes, at);
        const qint64 nameLength = qint64(varintAt(bytes, at) - 13) / 2;
        const qint64 searchLength = qint64(varintAt(bytes, at) - 13) / 2;
        cells.append({cell, record + qint64(headerSize) + nameLength + searchLength});
    }
    return cells;
}

// Where the cell of the row named `name` on the table leaf `page` keeps the number of its first
// overflow page; -1 when it has none.
qint64 firstOverflowLink(const QByteArray& bytes, int pageSize, quint32 page, const QString& name) {
    const qint64 start = qint64(page - 1) * pageSize;
    const int count = quint8(bytes[start + 3]) << 8 | quint8(bytes[start + 4]);
    for (int c = 0; c < count; ++c) {
        qint64 at =
            start + (quint8(bytes[start + 8 + 2 * c]) << 8 | quint8(bytes[start + 9 + 2 * c]));
        const qint64 size = qint64(varintAt(bytes, at));
        varintAt(bytes, at);
        const qint64 payload = at;
        const qint64 headerSize = qint64(varintAt(bytes, at));
        const qint64 nameLength = (qint64(varintAt(bytes, at)) - 13) / 2;
        if (bytes.mid(payload + headerSize, nameLength) != name.toUtf8()) continue;
        // How much of the payload stays on the leaf, by the format's rule.
        const qint64 most = pageSize - 35;
        if (size <= most) return -1;
        const qint64 least = (pageSize - 12) * 32 / 255 - 23;
        const qint64 k = least + (size - least) % (pageSize - 4);
        return payload + (k <= most ? k : least);
    }
    return -1;
}

// Where the schema's leaf `leaf` keeps the root page number of `table` in its schema row, a
// one-byte integer; -1 when it holds no row of the table.
qint64 rootNumberAt(const QByteArray& bytes, int pageSize, quint32 leaf, const QString& table) {
    const qint64 start = qint64(leaf - 1) * pageSize;
    const qint64 head = start + (leaf == 1 ? 100 : 0);
    const int count = quint8(bytes[head + 3]) << 8 | quint8(bytes[head + 4]);
    for (int c = 0; c < count; ++c) {
        qint64 at =
            start + (quint8(bytes[head + 8 + 2 * c]) << 8 | quint8(bytes[head + 9 + 2 * c]));
        varintAt(bytes, at);
        varintAt(bytes, at);
        const qint64 payload = at;
        const qint64 headerSize = qint64(varintAt(bytes, at));
        qint64 lengths[3];
        for (qint64& length : lengths) length = (qint64(varintAt(bytes, at)) - 13) / 2;
        const qint64 body = payload + headerSize;
        if (bytes.mid(body + lengths[0], lengths[1]) == table.toUtf8())
            return body + lengths[0] + lengths[1] + lengths[2];
    }
    return -1;
}

// A small store: "None", and `table` made in the given order holding items "Thing 0".."Thing n"
// with product IDs "AB-0".., each filed under `table`; `more` are listed categories with empty
// tables.
void makeSmallStore(const QString& path, const QString& table, ItemStore::ColumnOrder order,
                    int items, const QStringList& more = {}) {
    Database db;
    QVERIFY(db.CreateDatabaseFile(path));
    QVERIFY(ItemStore::createCategoryList(db));
    QVERIFY(ItemStore::addCategoryEntry(db, ItemSchema::kFirstCategory));
    QVERIFY(
        ItemStore::createCategoryTable(db, ItemSchema::kFirstCategory, ItemStore::ColumnOrder::A));
    for (const QString& category : QStringList{table} + more) {
        QVERIFY(ItemStore::addCategoryEntry(db, category + QStringLiteral(":1.5:0.07")));
        QVERIFY(ItemStore::createCategoryTable(
            db, category, category == table ? order : ItemStore::ColumnOrder::B));
    }
    for (int i = 0; i < items; ++i) {
        ItemRecord item;
        item.name = QStringLiteral("Thing %1").arg(i);
        item.id = QStringLiteral("AB-%1").arg(i);
        item.category = table;
        item.price = i + 0.5;
        item.quantity = i + 1;
        QVERIFY(ItemStore::insertItem(db, table, item));
    }
    QVERIFY(db.Commit());
    QVERIFY(db.Close());
}

// Every kept row is a row of the fixture, in its table, with its category and product ID:
// the two columns are never read the one for the other.
void checkNoSwap(const ShopFile& shop, const QList<KeptRow>& kept) {
    for (const KeptRow& row : kept) {
        const int at = shop.rowNamed(row.item.name);
        QVERIFY2(at >= 0, qPrintable("not in the fixture: " + row.table + " / " + row.item.name));
        QCOMPARE(row.table, shop.rows[at].table);
        QCOMPARE(row.item.category, shop.rows[at].item.category);
        QCOMPARE(row.item.id, shop.rows[at].item.id);
    }
}

void rawExec(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString why = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    QVERIFY2(rc == SQLITE_OK, qPrintable(sql + ": " + why));
}

// The pages of the tree `name` of the given type ("leaf", "internal"), as SQLite's own page
// map gives them.
QList<quint32> pagesOf(sqlite3* db, const QString& name, const char* type) {
    QList<quint32> pages;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = ?", -1,
                           &select, nullptr) != SQLITE_OK)
        return pages;
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(select, 1, utf8.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(select, 2, type, -1, SQLITE_STATIC);
    while (sqlite3_step(select) == SQLITE_ROW)
        pages.append(quint32(sqlite3_column_int64(select, 0)));
    sqlite3_finalize(select);
    return pages;
}

// The number in the first column of the first row of `sql`; false when there is none.
bool rawInt(sqlite3* db, const char* sql, int& value) {
    sqlite3_stmt* select = nullptr;
    const bool found = sqlite3_prepare_v2(db, sql, -1, &select, nullptr) == SQLITE_OK &&
                       sqlite3_step(select) == SQLITE_ROW;
    if (found) value = sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    return found;
}

// Inserts `count` items into `table` of the raw file, each filed under `table` with its own
// product ID and a description of `length` characters; their names are "<table> <n>".
void rawItems(sqlite3* db, const QString& table, int count, int length, QStringList& names) {
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql =
        "INSERT INTO " + Database::QuoteIdentifier(table).toUtf8() +
        " (Name, Searchterms, ID, Category, Price, Quantity, Description) VALUES (?, ?, ?, ?, "
        "?, ?, ?)";
    QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), SQLITE_OK);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1 %2").arg(table).arg(i);
        const QByteArray texts[] = {name.toUtf8(), name.toLower().toUtf8(),
                                    QStringLiteral("ID%1").arg(i).toUtf8(), table.toUtf8(),
                                    QByteArray(length, 'd')};
        for (const int at : {0, 1, 2, 3})
            sqlite3_bind_text(insert, at + 1, texts[at].constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 5, i + 0.25);
        sqlite3_bind_int(insert, 6, i);
        sqlite3_bind_text(insert, 7, texts[4].constData(), -1, SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
        names.append(name);
    }
    sqlite3_finalize(insert);
}

// Every item row of every table of `db` as "table | rowid | name", sorted: what a damaged file
// rebuilt must still hold, against what the sound file held.
QStringList rowsByTable(Database& db) {
    QStringList rows;
    for (const QString& table : db.TableNames()) {
        if (SameCategoryName(table, ItemSchema::kCategoryList)) continue;
        db.SQLSelectEach("SELECT rowid, Name FROM " + Database::QuoteIdentifier(table), {},
                         [&](const Database::Cursor& row) {
                             rows.append(QStringLiteral("%1 | %2 | %3")
                                             .arg(table)
                                             .arg(row.toInt64(0))
                                             .arg(row.value(1).toString()));
                         });
    }
    rows.sort();
    return rows;
}

// What `read` gives of the database file at `path`, or that it does not open.
QStringList ofFile(const QString& path, const std::function<QStringList(Database&)>& read) {
    Database db;
    if (!db.Connect(path)) return {QStringLiteral("does not open: ") + path};
    return read(db);
}

QStringList rowsByTable(const QString& path) {
    return ofFile(path, [](Database& db) { return rowsByTable(db); });
}

// The category list's entries and every item row of every table of `db`, each as "table |
// rowid | name | ID | category | price | stock | picture | details", the picture by its hash,
// sorted: a repair is checked field by field against the sound file.
QStringList everyField(Database& db) {
    QStringList rows;
    for (const QString& entry : ItemStore::categoryEntries(db).value_or(QStringList{"no list"}))
        rows.append(QStringLiteral("list | ") + entry);
    for (const QString& table : db.TableNames()) {
        if (SameCategoryName(table, ItemSchema::kCategoryList)) continue;
        db.SQLSelectEach(
            "SELECT rowid, Name, ID, Category, Price, Quantity, Image, Description FROM " +
                Database::QuoteIdentifier(table),
            {}, [&](const Database::Cursor& row) {
                QStringList fields{table, QString::number(row.toInt64(0))};
                for (int column = 1; column <= 7; ++column)
                    fields.append(column == 6 ? QString::fromLatin1(QCryptographicHash::hash(
                                                                        row.value(6).toByteArray(),
                                                                        QCryptographicHash::Md5)
                                                                        .toHex())
                                              : row.value(column).toString());
                rows.append(fields.join(QStringLiteral(" | ")));
            });
    }
    rows.sort();
    return rows;
}

QStringList everyField(const QString& path) {
    return ofFile(path, [](Database& db) { return everyField(db); });
}

// The rows of `rows` that `other` lacks, one a line, the first few of them.
QString difference(const QStringList& rows, const QStringList& other) {
    QStringList missing;
    for (const QString& row : rows)
        if (!other.contains(row)) missing.append(row.left(60));
    return missing.mid(0, 3).join(QLatin1Char('\n'));
}

// The tables of the rows of `sound` that `kept` lacks in every table, the category list for a
// lost entry: a row kept apart is told as such, not lost.
QStringList tablesThatLostRows(const QStringList& sound, const QStringList& kept) {
    QSet<QString> keptNames;
    for (const QString& row : kept) keptNames.insert(row.section(QStringLiteral(" | "), 2, 2));
    QStringList tables;
    for (const QString& row : sound) {
        const QString table = row.section(QStringLiteral(" | "), 0, 0);
        const bool lost = table == QLatin1String("list")
                              ? !kept.contains(row)
                              : !keptNames.contains(row.section(QStringLiteral(" | "), 2, 2));
        const QString named = table == QLatin1String("list") ? ItemSchema::kCategoryList : table;
        if (lost && !tables.contains(named)) tables.append(named);
    }
    tables.sort();
    return tables;
}

// A shop for the damages below, written with SQLite itself, its schema on page 1 alone: "None";
// "Tools" (made as Manage Categories makes tables, Category before ID) and "Paint" (ID before
// Category), 300 items each under rowids 1 to 300 on a few leaves; "Lighting", six lamps "Lamp
// A".."Lamp F" with pictures of one length on overflow pages; a category named by blanks alone
// whose 7 items carry an empty Category, as an older conversion wrote them, under an inner page;
// and a table of one lamp dropped, its pages left free as they were. Where `listLast`, the category
// list is made last, as the conversion of an old file makes it, and nothing is dropped.
const QString kBlank = QStringLiteral("  ");
const QStringList kDamageShopEntries = {ItemSchema::kFirstCategory, "Tools:1:0.1",
                                        "Paint:0.25:0.05", "Lighting:0.5:0.08",
                                        kBlank + ":0.75:0.02"};

// The first overflow page of the dropped lamp's picture, or 0 for a shop with the list last.
quint32 makeDamageShop(const QString& path, bool listLast) {
    quint32 freedChain = 0;
    sqlite3* db = nullptr;
    [&] {
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        rawExec(db, "PRAGMA page_size = 4096");
        rawExec(db, "PRAGMA secure_delete = 0");
        rawExec(db, "BEGIN");
        const auto list = [&] {
            rawExec(db, ItemSchema::createCategoryList());
            for (const QString& entry : kDamageShopEntries)
                rawExec(db, "INSERT INTO categorylist3750 (Name) VALUES ('" + entry + "')");
        };
        if (!listLast) list();
        rawExec(db, ItemSchema::createTableOrderA(ItemSchema::kFirstCategory));
        // `count` items "<prefix><n>" (or "<prefix>A".. for lamps) filed under `category`, with
        // details of `length` letters and, given `picture`, a picture of that many bytes.
        const auto fill = [&](const QString& table, const QString& category, int count,
                              const QString& prefix, int length, int picture) {
            sqlite3_stmt* insert = nullptr;
            const QByteArray sql = "INSERT INTO " + Database::QuoteIdentifier(table).toUtf8() +
                                   " (Name, Searchterms, ID, Category, Price, Quantity, Image, "
                                   "Description) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
            QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), SQLITE_OK);
            for (int i = 0; i < count; ++i) {
                const QString name =
                    picture > 0 ? prefix + QChar(u'A' + i) : prefix + QString::number(i);
                const QByteArray texts[] = {
                    name.toUtf8(), name.toLower().toUtf8(),
                    QStringLiteral("%1-%2").arg(prefix.left(2).toUpper()).arg(i).toUtf8(),
                    category.toUtf8(), QByteArray(length, char('a' + i % 26))};
                for (const int at : {0, 1, 2, 3})
                    sqlite3_bind_text(insert, at + 1, texts[at].constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 5, i + 0.25);
                sqlite3_bind_int(insert, 6, i * 7 % 60);
                QByteArray image;
                QRandomGenerator noise(quint32(i + 1) * 31 + quint32(count));
                for (int b = 0; b < picture; ++b) image.append(char(noise.bounded(256)));
                if (picture > 0)
                    sqlite3_bind_blob(insert, 7, image.constData(), int(image.size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(insert, 7);
                sqlite3_bind_text(insert, 8, texts[4].constData(), -1, SQLITE_TRANSIENT);
                QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        };
        rawExec(db, ItemSchema::createTableOrderB("Tools"));
        fill("Tools", "Tools", 300, "Tool ", 30, 0);
        rawExec(db, ItemSchema::createTableOrderA("Paint"));
        fill("Paint", "Paint", 300, "Paint ", 30, 0);
        rawExec(db, ItemSchema::createTableOrderB("Lighting"));
        fill("Lighting", "Lighting", 6, "Lamp ", 20, 9000);
        rawExec(db, ItemSchema::createTableOrderA(kBlank));
        fill(kBlank, QString(), 7, "Blank ", 1500, 0);
        if (listLast) {
            list();
            rawExec(db, "COMMIT");
            return;
        }
        rawExec(db, ItemSchema::createTableOrderB("Old stock"));
        fill("Old stock", "Old stock", 1, "Old lamp ", 20, 9000);
        rawExec(db, "COMMIT");
        const QList<quint32> leaf = pagesOf(db, "Old stock", "leaf");
        const QByteArray bytes = readFile(path);
        QCOMPARE(leaf.size(), 1);
        const qint64 link = firstOverflowLink(bytes, 4096, leaf.first(), "Old lamp A");
        QVERIFY(link > 0);
        freedChain = bigEndian32(bytes, link);
        rawExec(db, "DROP TABLE \"Old stock\"");
    }();
    sqlite3_close(db);
    return freedChain;
}

// Rebuilds the file at the live path as the menu command does, the category list in memory
// being the file's own.
DatabaseRebuild::Report rebuilt() {
    DatabaseRebuild::Report report;
    auto live = std::make_shared<Database>();
    if (!live->Connect(ItemSchema::livePath())) return report;
    Globals::thedatabase = live;
    Globals::categories =
        QStringList{QString()} + ItemStore::categoryEntries(*live).value_or(QStringList{});
    [&] { QCOMPARE(DatabaseRebuild::Rebuild(&report), Outcome::Rebuilt); }();
    return report;
}

// One damage of the shop of makeDamageShop.
enum class Flaw {
    StatementByte,
    OverflowIntoChain,
    OverflowToFree,
    PointerToOverlappingLeaf,
    RootNumber,
    CutLastPage,
    BlankPageOneZeroed,
    BlankRootZeroed,
};

// Damages that lose rows or none, for which tables are named.
enum class Loss { PageOneAndLeaf, PageOneAndTree, FirstPages, PageOne, Cut };

// Repairs the damaged live file as the program would: Rebuild Database where it opens, else a
// salvage of its pages. Every field of the store made, and the report.
QStringList repairedFields(DatabaseRebuild::Report& report) {
    {
        Database probe;
        if (probe.Connect(ItemSchema::livePath())) {
            probe.Close();
            report = rebuilt();
            if (!Globals::thedatabase) return {QStringLiteral("rebuild failed")};
            return everyField(*Globals::thedatabase);
        }
    }
    const QString fresh = platform::AppFolder::filePath(QStringLiteral("Salvaged.rsd"));
    if (DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh, &report) != Outcome::Rebuilt)
        return {QStringLiteral("salvage failed")};
    return everyField(fresh);
}

}  // namespace

Q_DECLARE_METATYPE(Harm)
Q_DECLARE_METATYPE(Flaw)
Q_DECLARE_METATYPE(Loss)
Q_DECLARE_METATYPE(Filling)
Q_DECLARE_METATYPE(Misread)
Q_DECLARE_METATYPE(ItemStore::ColumnOrder)

class PageSalvageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TempAppFolder> folder_;
    // A shop with one table three levels deep and pictures on overflow pages, made once.
    std::unique_ptr<QTemporaryDir> fixtureDir_;
    QString fixture_;
    ShopFile shop_;
    // A shop of more categories than one schema page holds.
    QString many_;
    ShopFile manyShop_;
    // A shop of two item tables, one of each column order, with pictures, and a third table
    // dropped with its rows left on free pages.
    QString two_;
    ShopFile twoShop_;
    // A small shop: a big table of long details under two inner pages, two small ones.
    QString bulk_;
    ShopFile bulkShop_;

private slots:
    void initTestCase() {
        fixtureDir_ = std::make_unique<QTemporaryDir>();
        fixture_ = fixtureDir_->filePath(QStringLiteral("shop.rsd"));
        shop_ = makeShopFile(fixture_, ShopShape{}, 45);
        QCOMPARE(shop_.levels.value("Hardware"), 3);
        QVERIFY(!shop_.overflow.isEmpty());

        ShopShape shape;
        shape.tables = 28;
        shape.rowsPerTable = 6;
        shape.bigTableRows = 150;
        shape.descriptionLength = 100;
        shape.pageSize = 1024;
        many_ = fixtureDir_->filePath(QStringLiteral("many.rsd"));
        manyShop_ = makeShopFile(many_, shape, 46);
        QVERIFY(manyShop_.schemaLeaves.size() >= 3);
        // The list's schema row, made first, is on the first leaf; the leaves were made when
        // the first page filled, after the list's page.
        QVERIFY(manyShop_.listRoot < manyShop_.schemaLeaves.first());
        QVERIFY(!manyShop_.schemaLeaves.contains(1));

        ShopShape two;
        two.tables = 2;
        two.rowsPerTable = 60;
        two.bigTableRows = 900;
        two.descriptionLength = 200;
        two.pageSize = 1024;
        two.dropped = QStringList{"Aisle 02"};
        two_ = fixtureDir_->filePath(QStringLiteral("two.rsd"));
        twoShop_ = makeShopFile(two_, two, 48);
        QCOMPARE(twoShop_.levels.value("Hardware"), 3);
        QCOMPARE(twoShop_.levels.value("Aisle 01"), 2);
        QVERIFY(!twoShop_.overflow.isEmpty());

        ShopShape small;
        small.tables = 2;
        small.rowsPerTable = 3;
        small.bigTableRows = 3000;
        small.pictureEvery = 400;
        small.descriptionLength = 900;
        small.bigTableLast = true;
        bulk_ = fixtureDir_->filePath(QStringLiteral("bulk.rsd"));
        bulkShop_ = makeShopFile(bulk_, small, 49);
        QCOMPARE(bulkShop_.levels.value("Hardware"), 3);
        QVERIFY(bulkShop_.inner.value("Hardware").size() >= 2);
        // The roots of the small tables come first: read as pages of a larger size, they fall on
        // leaves of the big table.
        QVERIFY(bulkShop_.roots.value("Hardware") < 16);
    }
    void init() {
        folder_ = std::make_unique<TempAppFolder>();
        Globals::ResetAll();
    }
    void cleanup() {
        Globals::ResetAll();
        folder_.reset();
    }

    // Each damage against the fixture's page map: every row on a leaf the damage left whole
    // comes back, with its values, in its table; no row that was not in the file; the pages
    // that did not read are named.
    void everyRowOnAnIntactLeafComesBack_data() {
        QTest::addColumn<Harm>("harm");
        QTest::addColumn<double>("at");
        QTest::newRow("an inner page of a three-level table") << Harm::InnerPage << 0.0;
        QTest::newRow("the root page of a three-level table") << Harm::RootPage << 0.0;
        QTest::newRow("the schema page") << Harm::SchemaPage << 0.0;
        QTest::newRow("the header's first 100 bytes") << Harm::Header << 0.0;
        QTest::newRow("cut at a third") << Harm::Cut << 0.33;
        QTest::newRow("cut in half, mid-page") << Harm::Cut << 0.5;
        QTest::newRow("cut at nine tenths") << Harm::Cut << 0.9;
        QTest::newRow("a page appended") << Harm::PageAppended << 0.0;
    }
    void everyRowOnAnIntactLeafComesBack() {
        QFETCH(Harm, harm);
        QFETCH(double, at);
        QRandomGenerator noise(100 + int(harm));
        Damaged damage{readFile(fixture_), {}, shop_.pages};
        const int size = shop_.pageSize;
        switch (harm) {
            case Harm::InnerPage:
                overwritePage(damage, shop_.inner.value("Hardware").value(1), size, noise);
                break;
            case Harm::RootPage:
                overwritePage(damage, shop_.roots.value("Hardware"), size, noise);
                break;
            case Harm::SchemaPage:
                overwrite(damage, 100, size - 100, noise);
                damage.pages.insert(1);
                break;
            case Harm::Header:
                overwrite(damage, 0, 100, noise);
                break;
            case Harm::Cut:
                cut(damage, qint64(damage.bytes.size() * at) + (at == 0.5 ? 1234 : 0), size);
                break;
            case Harm::PageAppended:
                damage.bytes.append(QByteArray(size, char(0x5a)));
                break;
        }
        writeFile(ItemSchema::livePath(), damage.bytes);
        const QSet<QString> bySql = namesSqlReads(ItemSchema::livePath(), shop_);

        DatabaseRebuild::Report report;
        const QList<KeptRow> kept = repair(shop_, report);
        checkKept(shop_, kept, damage, bySql);

        const int intact = int(shop_.rowsOnIntactLeaves(damage.pages, damage.pagesLeft).size());
        QVERIFY(kept.size() >= intact);
        if (harm == Harm::InnerPage || harm == Harm::RootPage) {
            QVERIFY(report.unreadablePages.contains(*damage.pages.begin()));
            QCOMPARE(report.fromPages.value(0).first, QString("Hardware"));
            QVERIFY(report.fromPages.value(0).second > 0);
            const QString message = DatabaseRebuild::closingMessage(report);
            QVERIFY2(message.contains(QStringLiteral("These pages of the file could not be read: "
                                                     "%1.")
                                          .arg(*damage.pages.begin())),
                     qPrintable(message));
            QVERIFY(!message.contains("Every row"));
        }
        if (harm == Harm::Cut) {
            QCOMPARE(report.lostFrom, damage.pagesLeft + 1);
            QCOMPARE(report.lostTo, shop_.pages);
        }
        if (harm == Harm::PageAppended || harm == Harm::Header) {
            QCOMPARE(kept.size(), shop_.rows.size());
            QVERIFY(report.unplacedTable.isEmpty());
        }
    }

    // A file whose schema page and category list are lost takes its categories, fee and tax
    // rate included, from the good backup's list, and makes anew only what no list names; every
    // table of the backup's list is a category again, whether any of its rows came back or not.
    void aLostSchemaTakesTheCategoriesFromTheBackup() {
        Damaged damage{readFile(fixture_), {}, shop_.pages};
        QRandomGenerator noise(3);
        overwritePage(damage, 1, shop_.pageSize, noise);
        overwritePage(damage, shop_.listRoot, shop_.pageSize, noise);
        writeFile(ItemSchema::livePath(), damage.bytes);
        Database backup;
        QVERIFY(backup.CreateDatabaseFile(ItemSchema::defaultBackupPath()));
        QVERIFY(ItemStore::createCategoryList(backup));
        const QStringList listed = shop_.entries.mid(0, 5) + QStringList{"Closed:1:0.1"};
        for (const QString& entry : listed) QVERIFY(ItemStore::addCategoryEntry(backup, entry));
        QVERIFY(backup.Close());

        const QString fresh = folder_->file("Salvaged.rsd");
        DatabaseRebuild::Report report;
        QCOMPARE(DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh, &report),
                 Outcome::Rebuilt);

        Database db;
        QVERIFY(db.Connect(fresh));
        const std::optional<QStringList> entries = ItemStore::categoryEntries(db);
        QVERIFY(entries);
        for (const QString& entry : listed) QVERIFY2(entries->contains(entry), qPrintable(entry));
        QVERIFY(db.TableExists("Closed"));
        QVERIFY(report.fromBackup.contains("Hardware"));
        QVERIFY(report.fromBackup.contains("Closed"));
        QVERIFY(report.madeAnew.contains("Aisle 10"));
        QVERIFY(entries->contains("Aisle 10:0:"));
        QCOMPARE(report.addedToList, QStringList());
        QVERIFY(report.unreadablePages.contains(1));
        checkKept(shop_, keptRows(db), damage);
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains("were taken from the backup's list: "), qPrintable(message));
        QVERIFY2(message.contains("were made anew, without fee or tax rate: "),
                 qPrintable(message));
    }

    // A category list whose own pages are intact is read from them whether or not the schema
    // still leads to it: every entry comes back as it was, fee and tax rate included, and only
    // pages that did not read are named.
    void theCategoryListIsReadFromItsOwnPages_data() {
        QTest::addColumn<bool>("cut");
        QTest::newRow("the schema leaf naming the list overwritten") << false;
        QTest::newRow("cut after the list's page, before the schema's leaves") << true;
    }
    void theCategoryListIsReadFromItsOwnPages() {
        QFETCH(bool, cut);
        const ShopFile& shop = manyShop_;
        Damaged damage{readFile(many_), {}, shop.pages};
        QRandomGenerator noise(5);
        const quint32 leaf = shop.schemaLeaves.first();
        if (cut)
            ::cut(damage, qint64(leaf - 1) * shop.pageSize, shop.pageSize);
        else
            overwritePage(damage, leaf, shop.pageSize, noise);
        writeFile(ItemSchema::livePath(), damage.bytes);

        DatabaseRebuild::Report report;
        const std::unique_ptr<Database> db = salvaged(report);
        QVERIFY(db);
        QCOMPARE(ItemStore::categoryEntries(*db).value_or(QStringList{}), shop.entries);
        QCOMPARE(report.madeAnew, QStringList());
        QCOMPARE(report.fromBackup, QStringList());
        QVERIFY(!report.unreadablePages.contains(1));
        if (!cut) QCOMPARE(report.unreadablePages, QList<quint32>{leaf});
        const QList<KeptRow> kept = keptRows(*db);
        checkKept(shop, kept, damage);
        QVERIFY(kept.size() >= shop.rowsOnIntactLeaves(damage.pages, damage.pagesLeft).size());
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(!message.contains("made anew"), qPrintable(message));
    }

    // A file cut after its category list's page gives no item back, but the list, with every
    // fee and tax rate, is kept by the opening's salvage rather than replaced by a new store.
    void aListThatReadsIsKeptWhenNoItemComesBack() {
        QByteArray bytes = readFile(many_);
        bytes.truncate(qint64(manyShop_.listRoot) * manyShop_.pageSize);
        writeFile(ItemSchema::livePath(), bytes);
        AlertRecorder alerts;

        ItemDatabase::open();

        QVERIFY(Globals::thedatabase && Globals::thedatabase->isConnected());
        QCOMPARE(categoryList(*Globals::thedatabase), manyShop_.entries);
        const QString told = QStringLiteral(
                                 "no item could be read, but its category list could, so its %1 "
                                 "categories were kept.")
                                 .arg(manyShop_.entries.size());
        QVERIFY2(alerts.messages().join("\n").contains(told), qPrintable(alerts.events.join("\n")));
    }

    // A table whose schema row is lost, named without letter case, in either column order:
    // the category list, or where it is lost too the good backup, tells the Category column
    // from the ID column; the two are never swapped.
    void categoryAndIdAreNeverSwapped_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<ItemStore::ColumnOrder>("order");
        QTest::addColumn<bool>("listLost");
        for (const QString& table :
             {QStringLiteral("日本"), QStringLiteral("123"), QStringLiteral("TOOLS")})
            for (const auto order : {ItemStore::ColumnOrder::A, ItemStore::ColumnOrder::B})
                for (const bool listLost : {false, true})
                    QTest::addRow("%s, order %s, %s", qPrintable(table),
                                  order == ItemStore::ColumnOrder::A ? "A" : "B",
                                  listLost ? "the list lost, a backup" : "the list read")
                        << table << order << listLost;
    }
    void categoryAndIdAreNeverSwapped() {
        QFETCH(QString, table);
        QFETCH(ItemStore::ColumnOrder, order);
        QFETCH(bool, listLost);
        makeSmallStore(ItemSchema::livePath(), table, order, 3);
        QByteArray bytes = readFile(ItemSchema::livePath());
        if (listLost) writeFile(ItemSchema::defaultBackupPath(), bytes);
        const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        // The schema, past the header; the list's page is the first one made after it.
        QRandomGenerator noise(9);
        Damaged damage{bytes, {}, 0};
        overwrite(damage, 100, pageSize - 100, noise);
        if (listLost) overwrite(damage, pageSize, pageSize, noise);
        writeFile(ItemSchema::livePath(), damage.bytes);

        DatabaseRebuild::Report report;
        const std::unique_ptr<Database> db = salvaged(report);
        QVERIFY(db);
        const QList<KeptRow> kept = keptRows(*db);
        QCOMPARE(kept.size(), 3);
        for (const KeptRow& row : kept) {
            QCOMPARE(row.table, table);
            QCOMPARE(row.item.category, table);
            QCOMPARE(row.item.id, "AB-" + row.item.name.section(' ', 1));
        }
        QVERIFY(report.unplacedTable.isEmpty());
        QVERIFY(
            ItemStore::categoryEntries(*db).value_or(QStringList{}).contains(table + ":1.5:0.07"));
    }

    // A row whose two columns both name a listed category, on a page that tells nothing more,
    // is kept in "Recovered", and the message says why.
    void aRowWhoseColumnsCannotBeToldApartIsRecovered() {
        makeSmallStore(ItemSchema::livePath(), QStringLiteral("TOOLS"), ItemStore::ColumnOrder::A,
                       0, {QStringLiteral("PAINT")});
        {
            Database db;
            QVERIFY(db.Connect(ItemSchema::livePath()));
            ItemRecord item;
            item.name = QStringLiteral("Brush");
            item.id = QStringLiteral("PAINT");
            item.category = QStringLiteral("TOOLS");
            QVERIFY(ItemStore::insertItem(db, QStringLiteral("TOOLS"), item));
            QVERIFY(db.Commit());
            QVERIFY(db.Close());
        }
        QByteArray bytes = readFile(ItemSchema::livePath());
        const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        bytes.replace(100, pageSize - 100, QByteArray(pageSize - 100, char(0xA5)));
        writeFile(ItemSchema::livePath(), bytes);

        DatabaseRebuild::Report report;
        const std::unique_ptr<Database> db = salvaged(report);
        QVERIFY(db);
        const QList<KeptRow> kept = keptRows(*db);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].table, QString("Recovered"));
        QCOMPARE(report.untoldRows, 1);
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains("1 row whose category and product ID could not be told apart, "
                                  "as both name a category, is in the new category "
                                  "\"Recovered\"."),
                 qPrintable(message));
    }

    // Two categories dropped by a SQLite that leaves freed pages as they were, then the
    // freelist made unreadable: none of their rows is made a category or put in a live one;
    // they are kept apart and the message says where. Every live row is kept, and only the
    // page that truly did not read is named.
    void rowsOfFreePagesNeverComeBackAsLiveItems_data() {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("overwritten");
        QTest::newRow("the freelist's trunk page overwritten") << 1024 << 0;
        QTest::newRow("the header's first 100 bytes overwritten") << 1024 << 100;
        // The schema's root lost with the header: its leaves still lead to the tables.
        QTest::newRow("the first page, the schema's root, overwritten") << 1024 << 1024;
        // The whole schema lost with the header: no tree is known, and the list's own page
        // tells the rows of live categories from those of dropped ones.
        QTest::newRow("the first page, the whole schema, overwritten") << 4096 << 4096;
    }
    void rowsOfFreePagesNeverComeBackAsLiveItems() {
        QFETCH(int, pageSize);
        QFETCH(int, overwritten);
        const bool header = overwritten > 0;
        QTemporaryDir dir;
        ShopShape shape;
        shape.tables = 6;
        shape.rowsPerTable = 40;
        shape.bigTableRows = 300;
        shape.descriptionLength = 200;
        shape.pageSize = pageSize;
        shape.dropped = QStringList{"Aisle 01", "Aisle 02"};
        const ShopFile shop = makeShopFile(dir.filePath("dropped.rsd"), shape, 47);
        QCOMPARE(shop.droppedRows.size(), 80);
        Damaged damage{readFile(dir.filePath("dropped.rsd")), {}, shop.pages};
        const quint32 trunk = bigEndian32(damage.bytes, 32);
        QVERIFY(trunk >= 2);
        QCOMPARE(shop.schemaLeaves == QList<quint32>{1}, pageSize == 4096);
        QVERIFY(bigEndian32(damage.bytes, 36) > 10);
        QRandomGenerator noise(11);
        if (header)
            overwrite(damage, 0, overwritten, noise);
        else
            overwritePage(damage, trunk, shop.pageSize, noise);
        writeFile(ItemSchema::livePath(), damage.bytes);

        DatabaseRebuild::Report report;
        const QList<KeptRow> all = repair(shop, report);
        QSet<QString> dropped;
        for (const ShopRow& row : shop.droppedRows) dropped.insert(row.item.name);
        QList<KeptRow> live;
        int apart = 0;
        for (const KeptRow& row : all) {
            if (row.table == report.apartTable) {
                ++apart;
                continue;
            }
            QVERIFY2(!dropped.contains(row.item.name), qPrintable(row.item.name));
            live.append(row);
        }
        checkKept(shop, live, damage);
        QCOMPARE(live.size(), shop.rows.size());
        QVERIFY(apart > 0);
        QCOMPARE(report.apartRows, apart);
        QCOMPARE(report.apartTable, QString("Possibly Deleted"));
        QCOMPARE(report.addedToList, QStringList());
        QCOMPARE(report.madeAnew, QStringList());
        QCOMPARE(report.unreadablePages, QList<quint32>{header ? 1u : trunk});
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains(QStringLiteral("The file's list of free pages could not be "
                                                 "read, so %1 rows on pages that no table "
                                                 "reaches were possibly deleted earlier: they are "
                                                 "kept apart in the new category \"Possibly "
                                                 "Deleted\".")
                                      .arg(apart)),
                 qPrintable(message));
        QVERIFY2(!message.contains("\"Aisle 01\"") && !message.contains("\"Aisle 02\""),
                 qPrintable(message));
    }

    // One damaged page of a small store (an inner page of its big table, whatever fills it, or
    // a root) never outvotes the header: the file is read under the header's page size, and
    // every row on an intact leaf comes back in its own table.
    void oneDamagedPageNeverOutvotesTheHeader_data() {
        QTest::addColumn<quint32>("page");
        QTest::addColumn<Filling>("filling");
        const ShopFile& shop = bulkShop_;
        const QList<quint32> inner = shop.inner.value("Hardware");
        for (qsizetype i = 0; i < inner.size(); ++i)
            for (const auto& [filling, what] :
                 {std::pair{Filling::Zeros, "zeros"}, std::pair{Filling::Noise, "noise"},
                  std::pair{Filling::Text, "text"}})
                QTest::addRow("inner page %d of the big table, %s", int(i + 1), what)
                    << inner[i] << filling;
        QTest::newRow("the category list's page, zeros") << shop.listRoot << Filling::Zeros;
        for (const char* table : {"Hardware", "Aisle 01", "Aisle 02"})
            QTest::addRow("the root of %s, zeros", table)
                << shop.roots.value(table) << Filling::Zeros;
    }
    void oneDamagedPageNeverOutvotesTheHeader() {
        QFETCH(quint32, page);
        QFETCH(Filling, filling);
        const ShopFile& shop = bulkShop_;
        QVERIFY(page >= 2);
        Damaged damage{readFile(bulk_), {}, shop.pages};
        QRandomGenerator noise(page);
        fillPage(damage, page, shop.pageSize, filling, noise);

        DatabaseRebuild::Report report;
        repairChecked(shop, damage, report, true);
        QVERIFY(!report.headerDamaged);
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(!message.contains("header was damaged"), qPrintable(message));
    }

    // One field of the header changed, every page intact: the page size of a small store
    // (under a larger size the few pages looked at read as well, yet the tables' trees reach
    // far fewer pages), or a byte of the magic text over a file whose free-page list reads.
    // The pages are read under the size they were written with and the list is read, so every
    // live row comes back in its table, the rows of the dropped table stay deleted, and no page
    // is named that read.
    void aDamagedHeaderFieldLosesNoRow_data() {
        QTest::addColumn<bool>("small");
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes");
        for (int size = 512; size <= 65536; size *= 2)
            if (size != 4096)
                QTest::addRow("a small store's page size set to %d", size)
                    << true << 16 << QByteArray{char(size >> 8), char(size == 65536)};
        const char magic[] = "SQLite format 3";
        for (const int at : {3, 5, 15})
            QTest::addRow("byte %d of the magic text", at)
                << false << at << QByteArray(1, char(magic[at] ^ 0x21));
    }
    void aDamagedHeaderFieldLosesNoRow() {
        QFETCH(bool, small);
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        const ShopFile& shop = small ? bulkShop_ : twoShop_;
        QVERIFY(small || !shop.droppedRows.isEmpty());
        Damaged damage{readFile(small ? bulk_ : two_), {}, shop.pages};
        damage.bytes.replace(at, bytes.size(), bytes);

        DatabaseRebuild::Report report;
        QCOMPARE(repairChecked(shop, damage, report).size(), shop.rows.size());
        // Where the pages were read, they were read under their own size.
        if (report.pageSizeRead != 0) QCOMPARE(report.pageSizeRead, shop.pageSize);
        QCOMPARE(report.apartRows, 0);
        QCOMPARE(report.unreadablePages, QList<quint32>());
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(!message.contains("could not be read"), qPrintable(message));
    }

    // The end of the category list's page, where its first cells lie, zeroed or filled with
    // noise: a whole sector, or the first cell alone. The rebuilt list takes what did not read
    // from the list in memory, and holds no entry without a name or with bytes of no text.
    void aDamagedEndOfTheCategoryListAddsNoNamelessEntry_data() {
        QTest::addColumn<bool>("many");
        QTest::addColumn<int>("length");
        QTest::addColumn<Filling>("filling");
        for (const bool many : {false, true}) {
            const char* shop = many ? "a list over two sectors" : "a short list";
            QTest::addRow("%s, its last sector zeroed", shop) << many << 512 << Filling::Zeros;
            QTest::addRow("%s, its last sector of noise", shop) << many << 512 << Filling::Noise;
            QTest::addRow("%s, its first cell zeroed", shop) << many << 8 << Filling::Zeros;
        }
    }
    void aDamagedEndOfTheCategoryListAddsNoNamelessEntry() {
        QFETCH(bool, many);
        QFETCH(int, length);
        QFETCH(Filling, filling);
        const ShopFile& shop = many ? manyShop_ : twoShop_;
        Damaged damage{readFile(many ? many_ : two_), {}, shop.pages};
        const qint64 end = qint64(shop.listRoot) * shop.pageSize;
        QRandomGenerator noise(17);
        if (filling == Filling::Zeros)
            damage.bytes.replace(end - length, length, QByteArray(length, '\0'));
        else
            overwrite(damage, end - length, length, noise);

        DatabaseRebuild::Report report;
        QCOMPARE(repairChecked(shop, damage, report).size(), shop.rows.size());
        QVERIFY(Globals::thedatabase);
        const QStringList entries = categoryList(*Globals::thedatabase);
        const QString told = entries.join(" | ");
        for (const QString& entry : entries)
            QVERIFY2(!CategoryEntry::name(entry).isEmpty() && !entry.contains(QChar(0)),
                     qPrintable(told));
        for (const QString& entry : shop.entries)
            QVERIFY2(entries.contains(entry), qPrintable(told));
    }

    // A child pointer of the big table's inner page bent to a leaf of another table, of either
    // column order, that holds the rowid of the last row on the leaf it named, or that starts
    // past it: SQL reads the other table's rows under the big table's rowids, yet every row
    // comes back in its own table under its own rowid, and no foreign row is kept.
    void aForeignRowNeverTakesTheTablesOwnRowsPlace_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("past");
        for (const char* other : {"Aisle 01", "Aisle 02"})
            for (const int cell : {1, 3})
                for (const int past : {0, 1})
                    QTest::addRow(
                        "%s, child %d, %s", other, cell,
                        past == 0 ? "over the named leaf's last row" : "past the named leaf")
                        << QString(other) << cell << past;
    }
    void aForeignRowNeverTakesTheTablesOwnRowsPlace() {
        QFETCH(QString, other);
        QFETCH(int, cell);
        QFETCH(int, past);
        const ShopFile& shop = shop_;
        Damaged file{readFile(fixture_), {}, shop.pages};
        const qint64 inner = qint64(shop.inner.value("Hardware").first() - 1) * shop.pageSize;
        const qint64 at = inner + (quint8(file.bytes[inner + 12 + 2 * cell]) << 8 |
                                   quint8(file.bytes[inner + 13 + 2 * cell]));
        const qint64 last =
            shop.rows[shop.leafRows.value(bigEndian32(file.bytes, at)).last()].rowid;
        quint32 to = 0;
        for (int i = 0; i < shop.rows.size() && to == 0; ++i) {
            const quint32 leaf = shop.leafOf.value(i);
            const qint64 first = shop.rows[shop.leafRows.value(leaf).first()].rowid;
            if (shop.rows[i].table == other && shop.rows[i].rowid >= last &&
                (past ? first > last : shop.rows[i].rowid == last))
                to = leaf;
        }
        QVERIFY(to != 0);
        for (int i = 0; i < 4; ++i) file.bytes[at + i] = char(to >> (24 - 8 * i));

        DatabaseRebuild::Report report;
        QCOMPARE(repairChecked(shop, file, report).size(), shop.rows.size());
        QVERIFY(Globals::thedatabase);
        for (const ShopRow& row : shop.rows) {
            if (row.table != QLatin1String("Hardware")) continue;
            const auto there =
                ItemStore::selectByRowid(*Globals::thedatabase, row.table, row.rowid);
            QVERIFY(there && !there->eof());
            QCOMPARE(there->stringValue("Name"), row.item.name);
        }
    }

    // One damaged byte of the header's page count makes the file seem far longer than it is:
    // the salvage still reads what the file holds (and no more), keeps every item, and names no
    // page, since no page the file holds points past its end.
    void aRaisedPageCountInTheHeaderNamesNoPage_data() {
        QTest::addColumn<int>("top");
        QTest::newRow("0x01") << 0x01;
        QTest::newRow("0x10") << 0x10;
        QTest::newRow("0x7f") << 0x7f;
    }
    void aRaisedPageCountInTheHeaderNamesNoPage() {
        QFETCH(int, top);
        Damaged damage{readFile(fixture_), {}, shop_.pages};
        damage.bytes[28] = char(top);
        writeFile(ItemSchema::livePath(), damage.bytes);

        DatabaseRebuild::Report report;
        const QList<KeptRow> kept = repair(shop_, report);
        checkKept(shop_, kept, damage);
        QCOMPARE(kept.size(), shop_.rows.size());
        QCOMPARE(report.unreadablePages, QList<quint32>());
        QCOMPARE(report.lostTo, 0u);
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(!message.contains("could not be read"), qPrintable(message));
    }

    // A sector lost over the schema (past the header), the category list and a table's root,
    // with no backup: nothing names the category, yet the rows of each leaf share their Category
    // while their IDs differ, and where a leaf holds one row the order the program writes is taken.
    // No item goes into a category named after its product ID.
    void categoryAndIdFollowWhatALeafsRowsShare_data() {
        QTest::addColumn<bool>("orderB");
        QTest::addColumn<int>("length");
        QTest::newRow("order A, a few rows a leaf") << false << 300;
        QTest::newRow("order A, one row a leaf") << false << 700;
        QTest::newRow("order B, a few rows a leaf") << true << 300;
    }
    void categoryAndIdFollowWhatALeafsRowsShare() {
        QFETCH(bool, orderB);
        QFETCH(int, length);
        const QString table = QStringLiteral("CatBolt51");
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(ItemSchema::livePath()).constData(), &db),
                 SQLITE_OK);
        QStringList names;
        rawExec(db, QStringLiteral("PRAGMA page_size = 1024"));
        rawExec(db, ItemSchema::createCategoryList());
        rawExec(db, QStringLiteral("INSERT INTO categorylist3750 (Name) VALUES "
                                   "('CatBolt51:1.5:0.07')"));
        rawExec(db, orderB ? ItemSchema::createTableOrderB(table)
                           : ItemSchema::createTableOrderA(table));
        rawItems(db, table, 23, length, names);
        // Page 1 the header and schema, page 2 the list, page 3 the table's root.
        const QList<quint32> inner = pagesOf(db, table, "internal");
        sqlite3_close(db);
        QCOMPARE(inner, QList<quint32>{3});
        QByteArray bytes = readFile(ItemSchema::livePath());
        bytes.replace(100, 4096 - 100, QByteArray(4096 - 100, '\0'));
        writeFile(ItemSchema::livePath(), bytes);

        DatabaseRebuild::Report report;
        const std::unique_ptr<Database> fresh = salvaged(report);
        QVERIFY(fresh);
        const QList<KeptRow> kept = keptRows(*fresh);
        // Only the rows of page 4 went with the sector.
        QVERIFY2(kept.size() >= 20, qPrintable(QString::number(kept.size())));
        for (const KeptRow& row : kept) {
            QCOMPARE(row.table, table);
            QCOMPARE(row.item.category, table);
            QCOMPARE(row.item.id, "ID" + row.item.name.section(' ', 1));
        }
        QVERIFY(report.unplacedTable.isEmpty());
    }

    // A store the program rebuilt (every table in order A, the category list made last, so at
    // the file's end) cut short, with no backup: no kept item has its category and product ID
    // swapped.
    void aRebuiltStoreCutShortKeepsCategoryAndId() {
        writeFile(ItemSchema::livePath(), readFile(many_));
        DatabaseRebuild::Report rebuilt;
        QVERIFY(repair(manyShop_, rebuilt).size() == manyShop_.rows.size());
        Globals::ResetAll();
        const QByteArray bytes = readFile(ItemSchema::livePath());
        for (const qint64 length :
             {qint64(8192), bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4}) {
            const TempAppFolder folder;
            Globals::ResetAll();
            writeFile(ItemSchema::livePath(), bytes.left(length));
            DatabaseRebuild::Report report;
            const QList<KeptRow> kept = repair(manyShop_, report);
            Globals::ResetAll();
            checkNoSwap(manyShop_, kept);
            if (QTest::currentTestFailed()) QFAIL(qPrintable(QString::number(length)));
        }
    }

    // Items deleted by a SQLite that leaves freed pages as they were, then the file cut where
    // the schema's leaves and the freelist's trunk lay (after every page of the tables): the
    // trees of the tables, found as inner pages no other page points to, tell their live
    // leaves; no deleted item comes back live, and no live one is lost or kept apart.
    void deletedItemsStayApartWhenTheSchemaAndFreelistAreCut() {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(ItemSchema::livePath()).constData(), &db),
                 SQLITE_OK);
        rawExec(db, QStringLiteral("PRAGMA page_size = 2048"));
        rawExec(db, QStringLiteral("PRAGMA secure_delete = 0"));
        rawExec(db, QStringLiteral("PRAGMA synchronous = OFF"));
        rawExec(db, ItemSchema::createCategoryList());
        const QStringList bins = {"Bin 1", "Bin 2", "Bin 3", "Bin 4", "Bin 5", "Bin 6"};
        QStringList all;
        rawExec(db, QStringLiteral("BEGIN"));
        for (const QString& bin : bins + QStringList{"Late"}) {
            rawExec(
                db,
                QStringLiteral("INSERT INTO categorylist3750 (Name) VALUES ('%1:0:')").arg(bin));
            if (bin != QLatin1String("Late"))
                rawExec(db, bin.endsWith('2') || bin.endsWith('5')
                                ? ItemSchema::createTableOrderB(bin)
                                : ItemSchema::createTableOrderA(bin));
        }
        for (const QString& bin : bins) rawItems(db, bin, 80, 150, all);
        // More tables split the schema's page: its leaves come after the tables' pages.
        rawExec(db, ItemSchema::createTableOrderA("Late"));
        for (int i = 0; i < 6; ++i)
            rawExec(db, ItemSchema::createTableOrderA(QStringLiteral("Shelf %1").arg(i)));
        QStringList late;
        rawItems(db, "Late", 60, 150, late);
        rawExec(db, QStringLiteral("COMMIT"));
        // The first page freed is the freelist's trunk: one of the last table's.
        rawExec(db, QStringLiteral("DELETE FROM \"Late\""));
        rawExec(db, QStringLiteral("BEGIN"));
        for (const QString& bin : bins)
            rawExec(db,
                    QStringLiteral("DELETE FROM \"%1\" WHERE rowid BETWEEN 20 AND 55").arg(bin));
        rawExec(db, QStringLiteral("COMMIT"));
        quint32 lastOfBins = 0;
        for (const QString& bin : bins)
            for (const char* type : {"leaf", "internal"})
                for (const quint32 page : pagesOf(db, bin, type))
                    lastOfBins = std::max(lastOfBins, page);
        QList<quint32> schemaLeaves = pagesOf(db, "sqlite_schema", "leaf");
        sqlite3_close(db);
        std::sort(schemaLeaves.begin(), schemaLeaves.end());
        QVERIFY(!schemaLeaves.isEmpty() && !schemaLeaves.contains(1));
        QByteArray bytes = readFile(ItemSchema::livePath());
        const quint32 trunk = bigEndian32(bytes, 32);
        const quint32 cutAt = schemaLeaves.first();
        QVERIFY(cutAt > lastOfBins);
        QVERIFY(trunk > cutAt);
        bytes.truncate(qint64(cutAt - 1) * 2048);
        writeFile(ItemSchema::livePath(), bytes);

        QSet<QString> deleted(late.begin(), late.end());
        QSet<QString> live;
        for (const QString& name : all)
            (name.section(' ', 2).toInt() >= 19 && name.section(' ', 2).toInt() <= 54 ? deleted
                                                                                      : live)
                .insert(name);
        DatabaseRebuild::Report report;
        ShopFile shop;
        shop.entries = bins + QStringList{"Late"};
        const QList<KeptRow> kept = repair(shop, report);
        QSet<QString> keptLive;
        for (const KeptRow& row : kept) {
            if (row.table == report.apartTable && !report.apartTable.isEmpty()) {
                QVERIFY2(deleted.contains(row.item.name), qPrintable(row.item.name));
                continue;
            }
            QVERIFY2(live.contains(row.item.name), qPrintable(row.table + " / " + row.item.name));
            const QString bin = row.item.name.section(' ', 0, 1);
            QCOMPARE(row.table, bin);
            QCOMPARE(row.item.category, bin);
            QCOMPARE(row.item.id, "ID" + row.item.name.section(' ', 2));
            keptLive.insert(row.item.name);
        }
        QCOMPARE(keptLive, live);
        QVERIFY(report.apartRows > 0);
        QCOMPARE(report.lostFrom, cutAt);
    }

    // A leaf half overwritten with zeros and an overflow page zeroed: the message names the
    // damaged page alone, never the intact overflow pages its lost links led to.
    void onlyThePageThatDidNotReadIsNamed_data() {
        QTest::addColumn<bool>("leaf");
        QTest::addColumn<bool>("appended");
        QTest::newRow("the second half of a leaf zeroed") << true << false;
        QTest::newRow("the first page of an overflow chain zeroed") << false << false;
        // A page past those the header counts is none of the database's, whatever it holds.
        QTest::newRow("a leaf zeroed and a page of noise appended") << true << true;
    }
    void onlyThePageThatDidNotReadIsNamed() {
        QFETCH(bool, leaf);
        QFETCH(bool, appended);
        int row = -1;
        for (auto at = manyShop_.overflow.cbegin(); at != manyShop_.overflow.cend() && row < 0;
             ++at)
            if (at.value().size() >= 3) row = at.key();
        QVERIFY(row >= 0);
        Damaged damage{readFile(many_), {}, manyShop_.pages};
        const int size = manyShop_.pageSize;
        const quint32 page =
            leaf ? manyShop_.leafOf.value(row) : manyShop_.overflow.value(row).first();
        const qint64 from = qint64(page - 1) * size + (leaf ? size / 2 : 0);
        damage.bytes.replace(from, leaf ? size / 2 : size, QByteArray(leaf ? size / 2 : size, 0));
        damage.pages.insert(page);
        if (appended) {
            QRandomGenerator noise(7);
            damage.bytes.append(QByteArray(size, '\0'));
            overwritePage(damage, manyShop_.pages + 1, size, noise);
        }
        writeFile(ItemSchema::livePath(), damage.bytes);
        const QSet<QString> bySql = namesSqlReads(ItemSchema::livePath(), manyShop_);

        DatabaseRebuild::Report report;
        const QList<KeptRow> kept = repair(manyShop_, report);
        checkKept(manyShop_, kept, damage, bySql);
        QCOMPARE(report.unreadablePages, QList<quint32>{page});
        QCOMPARE(report.lostTo, 0u);
    }

    // One damage each against a shop of both column orders, pictures and a dropped table: the
    // header's page size or reserved bytes wrong, a pointer of a table's root bent to another
    // table's leaf or inner page, to the category list's leaf or to a freed page, a sector of a
    // leaf zeroed or filled with noise. Every row on an intact page comes back in its own table
    // with its values; no live row is one of another table, of garbage or a deleted one; and
    // "Every row was kept" is said only where every row is back in its own table.
    void everyRowStaysInItsOwnTable_data() {
        QTest::addColumn<Misread>("damage");
        QTest::addColumn<int>("value");
        for (int size = 512; size <= 65536; size *= 2)
            if (size != 1024)
                QTest::addRow("the page size set to %d", size) << Misread::PageSize << size;
        QTest::newRow("the reserved bytes set to 45") << Misread::Reserved << 45;
        QTest::newRow("the reserved bytes set to 147") << Misread::Reserved << 147;
        // SQLite refuses the file; its free-page list still reads.
        QTest::newRow("a payload fraction changed") << Misread::Fractions << 65;
        QTest::newRow("a pointer bent to another table's leaf") << Misread::ToOtherLeaf << 0;
        QTest::newRow("a pointer bent to another table's inner page") << Misread::ToOtherInner << 0;
        QTest::newRow("a pointer bent to the category list's leaf") << Misread::ToListLeaf << 0;
        QTest::newRow("a pointer bent to a freed page") << Misread::ToFreedLeaf << 0;
        QTest::newRow("a leaf's sector zeroed") << Misread::ZeroedSector << 0;
        QTest::newRow("a leaf's sector of noise") << Misread::NoisySector << 0;
    }
    void everyRowStaysInItsOwnTable() {
        QFETCH(Misread, damage);
        QFETCH(int, value);
        const ShopFile& shop = twoShop_;
        const int size = shop.pageSize;
        Damaged file{readFile(two_), {}, shop.pages};
        const auto start = [&](quint32 page) { return qint64(page - 1) * size; };
        const auto leafOfRow = [&](const QString& name) {
            return shop.leafOf.value(shop.rowNamed(name));
        };
        // The first child pointer of the root of "Aisle 01", made in the other order.
        const auto bend = [&](quint32 to) {
            const qint64 root = start(shop.roots.value("Aisle 01"));
            const qint64 cell =
                root + (quint8(file.bytes[root + 12]) << 8 | quint8(file.bytes[root + 13]));
            for (int i = 0; i < 4; ++i) file.bytes[cell + i] = char(to >> (24 - 8 * i));
        };
        QRandomGenerator noise(61);
        quint32 leaf = 0;
        switch (damage) {
            case Misread::PageSize:
                file.bytes[16] = char(value == 65536 ? 0 : value >> 8);
                file.bytes[17] = char(value == 65536 ? 1 : value & 0xff);
                break;
            case Misread::Reserved:
                file.bytes[20] = char(value);
                break;
            case Misread::Fractions:
                file.bytes[21] = char(value);
                break;
            case Misread::ToOtherLeaf:
                bend(leafOfRow("Hardware item 300"));
                break;
            case Misread::ToOtherInner:
                bend(shop.inner.value("Hardware").first());
                break;
            case Misread::ToListLeaf:
                bend(shop.listRoot);
                break;
            case Misread::ToFreedLeaf: {
                // A leaf of the dropped table, on the freelist with its rows.
                const qint64 trunk = start(bigEndian32(file.bytes, 32));
                quint32 freed = 0;
                for (quint32 i = 0; i < bigEndian32(file.bytes, trunk + 4) && freed == 0; ++i) {
                    const quint32 page = bigEndian32(file.bytes, trunk + 8 + 4 * i);
                    if (file.bytes[start(page)] == 13 && file.bytes[start(page) + 4] != 0)
                        freed = page;
                }
                QVERIFY(freed != 0);
                bend(freed);
                break;
            }
            case Misread::ZeroedSector:
            case Misread::NoisySector: {
                // The second sector of a leaf whose first holds the name of a row whose later
                // fields lie in the second, which also holds whole cells: the page is damaged,
                // and that row's name reads while its fields after it do not.
                const QString table = damage == Misread::ZeroedSector ? QStringLiteral("Hardware")
                                                                      : QStringLiteral("Aisle 01");
                QList<quint32> leaves = shop.leafRows.keys();
                std::sort(leaves.begin(), leaves.end());
                for (const quint32 page : leaves) {
                    if (leaf != 0 || shop.rows[shop.leafRows.value(page).first()].table != table)
                        continue;
                    const qint64 sector = start(page) + 512;
                    bool cut = false;
                    bool whole = false;
                    for (const auto& [cell, third] : cellsOf(file.bytes, start(page))) {
                        cut = cut || (cell < sector && third >= sector);
                        whole = whole || cell >= sector;
                    }
                    if (cut && whole) leaf = page;
                }
                QVERIFY(leaf != 0);
                if (damage == Misread::ZeroedSector)
                    file.bytes.replace(start(leaf) + 512, 512, QByteArray(512, '\0'));
                else
                    overwrite(file, start(leaf) + 512, 512, noise);
                file.pages.insert(leaf);
                break;
            }
        }
        writeFile(ItemSchema::livePath(), file.bytes);

        DatabaseRebuild::Report report;
        const QList<KeptRow> kept = repair(shop, report);
        QVERIFY(!kept.isEmpty() && !kept.first().item.name.isEmpty());
        QSet<QString> deleted;
        for (const ShopRow& row : shop.droppedRows) deleted.insert(row.item.name);
        QList<KeptRow> live;
        for (const KeptRow& row : kept) {
            if (row.table == report.unplacedTable || row.table == report.apartTable) continue;
            QVERIFY2(!deleted.contains(row.item.name),
                     qPrintable("deleted, live: " + row.item.name));
            live.append(row);
        }
        checkKept(shop, live, file);
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains("damaged"), qPrintable(message));
        if (message.contains("Every row was kept")) QCOMPARE(kept.size(), shop.rows.size());
        if (!report.unplacedTable.isEmpty())
            QVERIFY2(!message.contains("Every row was kept"), qPrintable(message));
        if (damage == Misread::PageSize || damage == Misread::Reserved) {
            QCOMPARE(live.size(), shop.rows.size());
            QVERIFY(report.headerDamaged);
            QCOMPARE(report.pageSizeRead, size);
            QCOMPARE(report.reservedRead, 0);
            QVERIFY2(message.contains("The file's header was damaged: its pages were read as "
                                      "pages of 1024 bytes with 0 reserved bytes"),
                     qPrintable(message));
        }
        if (damage == Misread::ToOtherLeaf || damage == Misread::ToOtherInner ||
            damage == Misread::ToFreedLeaf)
            QCOMPARE(live.size(), shop.rows.size());
        if (damage == Misread::ToFreedLeaf) {
            QVERIFY(report.deletedLeftOut > 0);
            QVERIFY2(message.contains("deleted rows that a damaged link led to were left deleted"),
                     qPrintable(message));
        }
        if (damage == Misread::Fractions) {
            QCOMPARE(kept.size(), shop.rows.size());
            QCOMPARE(report.apartRows, 0);
        }
        if (damage == Misread::ToListLeaf) {
            // The list's rows are no items, in the table or in "Recovered".
            QCOMPARE(kept.size(), shop.rows.size());
            QCOMPARE(report.notItemRows.value(0).first, QString("Aisle 01"));
            QVERIFY2(message.contains("were read under a table through a damaged link and left "
                                      "out: "),
                     qPrintable(message));
        }
        if (damage == Misread::ZeroedSector || damage == Misread::NoisySector) {
            QVERIFY(report.unreadablePages.contains(leaf));
            // Zeroed fields read as such; noise may read as another category's name.
            QVERIFY2(report.garbageRows > 0 ||
                         (damage == Misread::NoisySector && !report.foreignRows.isEmpty()),
                     qPrintable(message));
            QVERIFY2(message.contains("are in the new category \"Recovered\""),
                     qPrintable(message));
        }
    }

    // The left-most child pointer of a table's inner page bent to page 1, under a table of
    // either column order: SQL reads the schema's rows (type, name, table, root page,
    // statement) as rows of the table, one of them naming the table in the place of a
    // category. None of them is an item, in its table or in "Recovered": they are left out and
    // told, and every row of the table keeps its own rowid.
    void aSchemaRowNeverBecomesAnItem_data() {
        QTest::addColumn<ItemStore::ColumnOrder>("order");
        QTest::newRow("order B, as Manage Categories makes it") << ItemStore::ColumnOrder::B;
        QTest::newRow("order A, as a first start makes it") << ItemStore::ColumnOrder::A;
    }
    void aSchemaRowNeverBecomesAnItem() {
        QFETCH(ItemStore::ColumnOrder, order);
        makeSmallStore(ItemSchema::livePath(), QStringLiteral("Hardware"), order, 400);
        const QStringList sound = rowsByTable(ItemSchema::livePath());
        QByteArray bytes = readFile(ItemSchema::livePath());
        const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(ItemSchema::livePath()).constData(), &raw),
                 SQLITE_OK);
        const QList<quint32> inner = pagesOf(raw, QStringLiteral("Hardware"), "internal");
        sqlite3_close(raw);
        QCOMPARE(inner.size(), 1);
        const qint64 root = qint64(inner.first() - 1) * pageSize;
        const qint64 cell = root + (quint8(bytes[root + 12]) << 8 | quint8(bytes[root + 13]));
        bytes.replace(cell, 4, QByteArray("\0\0\0\1", 4));
        writeFile(ItemSchema::livePath(), bytes);

        const DatabaseRebuild::Report report = rebuilt();
        QVERIFY(Globals::thedatabase);
        QCOMPARE(rowsByTable(*Globals::thedatabase), sound);
        QCOMPARE(report.notItemRows, (QList<QPair<QString, qint64>>{{"Hardware", 3}}));
        QVERIFY(report.unplacedTable.isEmpty());
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains("were read under a table through a damaged link and left out: "
                                  "3 under \"Hardware\"."),
                 qPrintable(message));
        QVERIFY2(!message.contains("Every row was kept"), qPrintable(message));
    }

    // Text written over the last page of a picture's overflow chain: SQL reads it as the
    // picture's end without a word, yet the page's own link no longer ends the chain. The item
    // is kept without its picture and its details, which lay on that page, and is named with
    // the page; every other row is kept as it was.
    void aPictureWhoseLastPageDidNotReadIsNamed() {
        const QString table = QStringLiteral("Hardware");
        makeSmallStore(ItemSchema::livePath(), table, ItemStore::ColumnOrder::B, 30);
        {
            Database db;
            QVERIFY(db.Connect(ItemSchema::livePath()));
            ItemRecord item;
            item.name = QStringLiteral("Picture frame");
            item.id = QStringLiteral("PF-1");
            item.category = table;
            item.price = 12.5;
            item.quantity = 4;
            QRandomGenerator noise(8);
            for (int i = 0; i < 10000; ++i) item.image.append(char(noise.bounded(256)));
            item.description = QStringLiteral("Oak, 30 by 40");
            QVERIFY(ItemStore::insertItem(db, table, item));
            QVERIFY(db.Commit());
            QVERIFY(db.Close());
        }
        const QStringList sound = rowsByTable(ItemSchema::livePath());
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(ItemSchema::livePath()).constData(), &raw),
                 SQLITE_OK);
        const QList<quint32> chain = pagesOf(raw, table, "overflow");
        sqlite3_close(raw);
        QVERIFY(chain.size() >= 2);
        Damaged damage{readFile(ItemSchema::livePath()), {}, 0};
        const int pageSize = (quint8(damage.bytes[16]) << 8) | quint8(damage.bytes[17]);
        // The chain's last page is the one whose link is 0.
        quint32 last = 0;
        for (const quint32 page : chain)
            if (bigEndian32(damage.bytes, qint64(page - 1) * pageSize) == 0) last = page;
        QVERIFY(last != 0);
        QRandomGenerator unused(1);
        fillPage(damage, last, pageSize, Filling::Text, unused);
        writeFile(ItemSchema::livePath(), damage.bytes);

        const DatabaseRebuild::Report report = rebuilt();
        QVERIFY(Globals::thedatabase);
        QCOMPARE(rowsByTable(*Globals::thedatabase), sound);
        const auto frame = ItemStore::selectByRowid(*Globals::thedatabase, table, 31);
        QVERIFY(frame && !frame->eof());
        const ItemRecord kept = ItemRecord::fromRecordSet(*frame);
        QCOMPARE(kept.name, QString("Picture frame"));
        QCOMPARE(kept.id, QString("PF-1"));
        QCOMPARE(kept.price, 12.5);
        QCOMPARE(kept.quantity, 4);
        QCOMPARE(kept.image, QByteArray());
        QCOMPARE(kept.description, QString());
        QCOMPARE(report.unreadablePages, QList<quint32>{last});
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains(QStringLiteral("These items were kept without what could not "
                                                 "be read: \"Picture frame\" in \"Hardware\" "
                                                 "(picture, details: page %1 did not read).")
                                      .arg(last)),
                 qPrintable(message));
        QVERIFY2(!message.contains("Every row was kept"), qPrintable(message));
    }

    // One damage each against a shop of both column orders, pictures, a blank-named category and
    // free pages: a byte of each column name of a table's statement, an overflow link bent into
    // another item's chain or to a free page, a pointer bent to another table's leaf whose rowids
    // overlap, a byte of a table's root number, a converted file cut by its last page (the
    // category list's), the blank-named category under page 1 zeroed or its root zeroed. The
    // repaired store holds every row of the sound file in its own table under its own rowid,
    // every field as it was but those a bent link put in doubt, which are told; the closing
    // message tells what was lost and nothing that was not.
    void eachDamageKeepsTheSoundFilesRows_data() {
        QTest::addColumn<Flaw>("flaw");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        for (const char* table : {"Tools", "Paint"})
            for (const char* column : {"Name", "Searchterms", "ID", "Category", "Price", "Quantity",
                                       "Image", "Description"})
                QTest::addRow("a byte of %s in the statement of %s", column, table)
                    << Flaw::StatementByte << QString(table) << QString(column);
        // A column list of seven, "Name" taking the next column's name as its type; and a
        // statement SQLite cannot read, so that the file does not open.
        QTest::newRow("the first comma of a statement")
            << Flaw::StatementByte << QString("Tools") << QString(",");
        QTest::newRow("the parenthesis of a statement")
            << Flaw::StatementByte << QString("Paint") << QString("(");
        QTest::newRow("an overflow link bent into another chain")
            << Flaw::OverflowIntoChain << QString() << QString();
        QTest::newRow("an overflow link bent to a free page")
            << Flaw::OverflowToFree << QString() << QString();
        // The cell's child, or with -1 the right-most child, and the leaf of "Paint" it is
        // bent to.
        for (const auto& [child, leaf] : QList<QPair<int, int>>{{0, 0}, {1, 1}, {3, 4}, {-1, 5}})
            QTest::addRow("a pointer of child %d bent to an overlapping leaf", child)
                << Flaw::PointerToOverlappingLeaf << QString::number(child)
                << QString::number(leaf);
        for (const int bit : {1, 2, 4, 8})
            QTest::addRow("a bit of a table's root number (%d)", bit)
                << Flaw::RootNumber << QString() << QString::number(bit);
        QTest::newRow("a converted file cut by its last page")
            << Flaw::CutLastPage << QString() << QString();
        QTest::newRow("the blank-named category under page 1 zeroed")
            << Flaw::BlankPageOneZeroed << QString() << QString();
        QTest::newRow("the blank-named category with its root zeroed")
            << Flaw::BlankRootZeroed << QString() << QString();
    }
    void eachDamageKeepsTheSoundFilesRows() {
        QFETCH(Flaw, flaw);
        QFETCH(QString, table);
        QFETCH(QString, column);
        const QString live = ItemSchema::livePath();
        const quint32 freed = makeDamageShop(live, flaw == Flaw::CutLastPage);
        const QStringList sound = everyField(live);
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(live).constData(), &raw), SQLITE_OK);
        const QList<quint32> lampLeaves = pagesOf(raw, "Lighting", "leaf");
        const QList<quint32> toolsInner = pagesOf(raw, "Tools", "internal");
        const QList<quint32> paintLeaves = pagesOf(raw, "Paint", "leaf");
        const QList<quint32> blankInner = pagesOf(raw, kBlank, "internal");
        const QList<quint32> schemaLeaves = pagesOf(raw, "sqlite_schema", "leaf");
        sqlite3_close(raw);
        QByteArray bytes = readFile(live);
        const int size = 4096;
        const auto start = [&](quint32 page) { return qint64(page - 1) * size; };
        const auto setLink = [&](qint64 at, quint32 to) {
            for (int i = 0; i < 4; ++i) bytes[at + i] = char(to >> (24 - 8 * i));
        };
        const auto linkOf = [&](const QString& lamp) {
            for (const quint32 leaf : lampLeaves)
                if (const qint64 at = firstOverflowLink(bytes, size, leaf, lamp); at > 0) return at;
            return qint64(-1);
        };
        // Fields whose bytes a bent link put in doubt, per item.
        QStringList doubted;
        switch (flaw) {
            case Flaw::StatementByte: {
                const qint64 statement = bytes.indexOf("\"" + table.toUtf8() + "\"(");
                QVERIFY(statement > 0);
                const QByteArray word =
                    column.size() == 1 ? column.toUtf8() : column.toUtf8() + ' ';
                const qint64 name = bytes.indexOf(word, statement);
                QVERIFY(name > statement && name < statement + 200);
                bytes[name + column.size() - 1] = column.size() == 1 ? ' ' : 'x';
                break;
            }
            case Flaw::OverflowIntoChain:
            case Flaw::OverflowToFree: {
                const qint64 lampA = linkOf("Lamp A");
                const qint64 lampC = linkOf("Lamp C");
                QVERIFY(lampA > 0 && lampC > 0);
                setLink(lampA, flaw == Flaw::OverflowIntoChain ? bigEndian32(bytes, lampC) : freed);
                doubted << "Lamp A" << (flaw == Flaw::OverflowIntoChain ? "Lamp C" : "");
                break;
            }
            case Flaw::PointerToOverlappingLeaf: {
                // A child of the root of "Tools" bent to a leaf of "Paint" that holds rows of
                // the same rowids.
                QCOMPARE(toolsInner.size(), 1);
                const qint64 root = start(toolsInner.first());
                const int child = table.toInt();
                const qint64 cell = child < 0 ? root + 8
                                              : root + (quint8(bytes[root + 12 + 2 * child]) << 8 |
                                                        quint8(bytes[root + 13 + 2 * child]));
                QVERIFY(paintLeaves.size() > column.toInt());
                setLink(cell, paintLeaves.value(column.toInt()));
                break;
            }
            case Flaw::RootNumber: {
                qint64 at = -1;
                for (const quint32 leaf : schemaLeaves)
                    if (at < 0) at = rootNumberAt(bytes, size, leaf, "Tools");
                QVERIFY(at > 0);
                bytes[at] = char(bytes[at] ^ column.toInt());
                break;
            }
            case Flaw::CutLastPage:
                bytes.truncate(bytes.size() - size);
                break;
            case Flaw::BlankPageOneZeroed:
                bytes.replace(0, size, QByteArray(size, '\0'));
                break;
            case Flaw::BlankRootZeroed:
                QCOMPARE(blankInner.size(), 1);
                bytes.replace(start(blankInner.first()), size, QByteArray(size, '\0'));
                break;
        }
        writeFile(live, bytes);

        DatabaseRebuild::Report report;
        const QStringList kept = repairedFields(report);
        const QString message = DatabaseRebuild::closingMessage(report);
        // The items, field by field; the list where it was not lost with the file's end. Rows
        // of free pages kept apart, where the free pages cannot be told, are no live items.
        const auto items = [&](const QStringList& rows) {
            QStringList out;
            for (const QString& row : rows) {
                if (row.startsWith("list | ") && flaw == Flaw::CutLastPage) continue;
                if (!report.apartTable.isEmpty() &&
                    (row.startsWith(report.apartTable + " | ") ||
                     row.startsWith("list | " + report.apartTable + ":")))
                    continue;
                const QString name = row.section(QStringLiteral(" | "), 2, 2);
                out.append(doubted.contains(name) ? row.section(QStringLiteral(" | "), 0, 6) : row);
            }
            return out;
        };
        const QStringList keptItems = items(kept);
        const QStringList soundItems = items(sound);
        QVERIFY2(keptItems == soundItems,
                 qPrintable(QStringLiteral("%1\nlost or changed: %2\nnot in the sound file: %3")
                                .arg(message, difference(soundItems, keptItems),
                                     difference(keptItems, soundItems))));
        QVERIFY2(!message.contains("could not be told"), qPrintable(message));
        switch (flaw) {
            case Flaw::StatementByte:
                // A file that does not open is set aside by the start that salvages it.
                QVERIFY2(!report.keptOriginal.isEmpty() || column == "(", qPrintable(message));
                break;
            case Flaw::OverflowIntoChain:
            case Flaw::OverflowToFree:
                QVERIFY2(!message.contains("Every row was kept"), qPrintable(message));
                for (const QString& lamp : doubted)
                    if (!lamp.isEmpty())
                        QVERIFY2(message.contains("\"" + lamp + "\" in \"Lighting\" (picture"),
                                 qPrintable(message));
                break;
            case Flaw::CutLastPage:
                QVERIFY2(message.contains("were made anew, without fee or tax rate: "),
                         qPrintable(message));
                QVERIFY2(!message.contains("were not in the category list"), qPrintable(message));
                QVERIFY2(message.contains("the category list"), qPrintable(message));
                for (const QString& entry : kDamageShopEntries)
                    QVERIFY(report.madeAnew.contains(CategoryEntry::name(entry)) ||
                            entry == ItemSchema::kFirstCategory);
                break;
            default:
                break;
        }
    }

    // A table of the file that holds no items (its statement and its rows have no item table's
    // shape) is not carried over: it is told by name with its rows, and the file is kept.
    void aTableOfNoItemsIsToldWithItsRows() {
        const QString live = ItemSchema::livePath();
        makeSmallStore(live, QStringLiteral("Hardware"), ItemStore::ColumnOrder::B, 20);
        {
            Database db;
            QVERIFY(db.Connect(live));
            QVERIFY(db.SQLExecute("CREATE TABLE \"Notes\" (Day varchar, Text varchar)"));
            for (int i = 0; i < 3; ++i)
                QVERIFY(db.SQLExecute("INSERT INTO \"Notes\" VALUES (?, ?)",
                                      {QString::number(i), QStringLiteral("Order more")}));
            QVERIFY(db.Commit());
            QVERIFY(db.Close());
        }
        QStringList sound = rowsByTable(live);
        sound.removeIf([](const QString& row) { return row.startsWith("Notes"); });

        const DatabaseRebuild::Report report = rebuilt();
        QVERIFY(Globals::thedatabase);
        QCOMPARE(rowsByTable(*Globals::thedatabase), sound);
        QCOMPARE(report.notCarried, (QList<QPair<QString, qint64>>{{"Notes", 3}}));
        QVERIFY(!report.keptOriginal.isEmpty());
        const QString message = DatabaseRebuild::closingMessage(report);
        QVERIFY2(message.contains("These tables hold no items that could be read and were not "
                                  "carried over: \"Notes\" (3 rows)."),
                 qPrintable(message));
        QVERIFY2(!message.contains("Every row was kept"), qPrintable(message));
    }

    // The start's salvage and Rebuild Database name exactly the tables that lost rows, by a
    // count of the sound file's rows against those kept: page 1 and a leaf of "Tools", or every
    // page of a table; pages 1 to 3 overwritten; the file cut; page 1 alone. Every damaged page
    // is named as unread, those that only the lost schema led to as well, and no other: the
    // free pages the dropped table left, whose list page 1 held, are none.
    void onlyTheTablesThatLostRowsAreNamed_data() {
        QTest::addColumn<Loss>("loss");
        QTest::addColumn<double>("at");
        QTest::newRow("page 1 and a leaf of a table") << Loss::PageOneAndLeaf << 0.0;
        QTest::newRow("page 1 and every page of a table's tree") << Loss::PageOneAndTree << 0.0;
        QTest::newRow("pages 1 to 3 overwritten") << Loss::FirstPages << 0.0;
        QTest::newRow("page 1 alone") << Loss::PageOne << 0.0;
        for (const double at : {0.2, 0.45, 0.7, 0.95})
            QTest::addRow("cut at %g", at) << Loss::Cut << at;
    }
    void onlyTheTablesThatLostRowsAreNamed() {
        QFETCH(Loss, loss);
        QFETCH(double, at);
        const QString live = ItemSchema::livePath();
        makeDamageShop(live, false);
        const QStringList sound = everyField(live);
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(live).constData(), &raw), SQLITE_OK);
        const QList<quint32> toolLeaves = pagesOf(raw, "Tools", "leaf");
        const QList<quint32> lampTree =
            pagesOf(raw, "Lighting", "leaf") + pagesOf(raw, "Lighting", "internal");
        // Pages 2 and 3 are the roots of the list and of "None", reached through page 1 alone.
        QCOMPARE(pagesOf(raw, ItemSchema::kCategoryList, "leaf"), QList<quint32>{2});
        QCOMPARE(pagesOf(raw, ItemSchema::kFirstCategory, "leaf"), QList<quint32>{3});
        int freePages = 0;
        QVERIFY(rawInt(raw, "PRAGMA freelist_count", freePages));
        QVERIFY(freePages > 1);
        sqlite3_close(raw);
        const int size = 4096;
        Damaged damage{readFile(live), {}, quint32(readFile(live).size() / size)};
        QRandomGenerator noise(84);
        switch (loss) {
            case Loss::PageOneAndLeaf:
                fillPage(damage, 1, size, Filling::Zeros, noise);
                overwritePage(damage, toolLeaves.value(3), size, noise);
                break;
            case Loss::PageOneAndTree:
                fillPage(damage, 1, size, Filling::Zeros, noise);
                for (const quint32 page : lampTree) overwritePage(damage, page, size, noise);
                break;
            case Loss::FirstPages:
                for (quint32 page = 1; page <= 3; ++page) overwritePage(damage, page, size, noise);
                break;
            case Loss::PageOne:
                fillPage(damage, 1, size, Filling::Zeros, noise);
                break;
            case Loss::Cut:
                cut(damage, qint64(damage.bytes.size() * at) / size * size, size);
                break;
        }
        writeFile(live, damage.bytes);

        DatabaseRebuild::Report report;
        const QStringList kept = repairedFields(report);
        QStringList named = report.notReadWhole + report.notReached;
        named.sort();
        const QString message = DatabaseRebuild::closingMessage(report);
        QStringList lost = tablesThatLostRows(sound, kept);
        // With the schema lost, the one empty leaf no tree reaches is the root of one of the two
        // categories that gave no row, and nothing tells which: both are named.
        if (loss == Loss::PageOneAndTree) {
            lost.append(ItemSchema::kFirstCategory);
            lost.sort();
        }
        QCOMPARE(named, lost);
        if (loss == Loss::Cut) {
            for (const quint32 page : report.unreadablePages)
                QVERIFY2(damage.pages.contains(page) || page > damage.pagesLeft,
                         qPrintable(message));
        } else {
            QList<quint32> damaged = damage.pages.values();
            std::sort(damaged.begin(), damaged.end());
            QCOMPARE(report.unreadablePages, damaged);
        }
    }

    // A file of no pages the format knows salvages nothing and leaves no file behind.
    void aFileWithoutPagesIsNoSalvage() {
        writeFile(ItemSchema::livePath(), QByteArray(300, 'x'));
        const QString fresh = folder_->file("Salvaged.rsd");
        QCOMPARE(DatabaseRebuild::salvageFile(ItemSchema::livePath(), fresh), Outcome::ReadFailed);
        QVERIFY(!QFileInfo::exists(fresh));
    }

    // Hundreds of damaged small shops: pages overwritten or zeroed, bytes of page headers and
    // inner pages flipped, the file cut. The repair never crashes, keeps every row SQL reads and
    // every row on an intact leaf, and never a row that was not in the file.
    void randomDamageNeverLosesOrInventsARow() {
        QTemporaryDir dir;
        const QString small = dir.filePath("small.rsd");
        ShopShape shape;
        shape.tables = 3;
        shape.rowsPerTable = 8;
        shape.bigTableRows = 200;
        shape.pictureEvery = 6;
        shape.descriptionLength = 150;
        shape.pageSize = 512;
        const ShopFile shop = makeShopFile(small, shape, 7);
        QVERIFY(shop.levels.value("Hardware") >= 3);
        const QByteArray original = readFile(small);

        QRandomGenerator random(2026);
        for (int run = 0; run < 200; ++run) {
            Damaged damage{original, {}, shop.pages};
            const int harms = 1 + int(random.bounded(3));
            // A cut comes last, so that every other harm falls inside the file.
            qint64 cutAt = -1;
            for (int h = 0; h < harms; ++h) {
                const quint32 page = 1 + random.bounded(shop.pages);
                const qint64 start = qint64(page - 1) * shape.pageSize;
                switch (random.bounded(5)) {
                    case 0:
                        overwritePage(damage, page, shape.pageSize, random);
                        break;
                    case 1:
                        damage.bytes.replace(start, shape.pageSize,
                                             QByteArray(shape.pageSize, '\0'));
                        damage.pages.insert(page);
                        break;
                    case 2:
                        // A flipped byte of a page's header or its first cell pointers.
                        damage.bytes[start + (page == 1 ? 100 : 0) + random.bounded(16)] ^=
                            char(1 << random.bounded(8));
                        damage.pages.insert(page);
                        break;
                    case 3: {
                        const QList<quint32> inner = shop.inner.value("Hardware");
                        const quint32 target = inner.value(random.bounded(int(inner.size())));
                        const qint64 at = qint64(target - 1) * shape.pageSize;
                        for (int b = 0; b < 4; ++b)
                            damage.bytes[at + random.bounded(shape.pageSize)] ^=
                                char(1 << random.bounded(8));
                        damage.pages.insert(target);
                        break;
                    }
                    default:
                        cutAt = random.bounded(shape.pageSize, int(original.size()));
                        break;
                }
            }
            if (cutAt >= 0) cut(damage, cutAt, shape.pageSize);
            const TempAppFolder folder;
            Globals::ResetAll();
            writeFile(ItemSchema::livePath(), damage.bytes);
            const QSet<QString> bySql = namesSqlReads(ItemSchema::livePath(), shop);
            DatabaseRebuild::Report report;
            const QList<KeptRow> kept = repair(shop, report);
            Globals::ResetAll();
            const QString which = QStringLiteral("run %1").arg(run);
            if (kept.size() == 1 && kept[0].item.name.isEmpty()) {
                // A repair that could not start reads nothing SQL could read either.
                QVERIFY2(bySql.isEmpty(), qPrintable(which + ": " + kept[0].table));
                continue;
            }
            // Rows whose fields did not read are kept apart, not lost.
            QList<KeptRow> live;
            QSet<QString> liveBySql = bySql;
            for (const KeptRow& row : kept)
                if (row.table != report.unplacedTable)
                    live.append(row);
                else
                    liveBySql.remove(row.item.name);
            checkKept(shop, live, damage, liveBySql);
            if (QTest::currentTestFailed()) QFAIL(qPrintable(which));
        }
    }
};

QTEST_GUILESS_MAIN(PageSalvageTest)
#include "PageSalvageTest.moc"
