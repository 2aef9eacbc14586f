// The inventory CSV at 100,000 items in 50 categories, each side against its bare limit in the
// same iteration:
// - Import: InventoryImport over the file (decoding, each line checked and added on its own,
//   categories made, the commit with its stamp) against the same file read and inserted bare:
//   a quote-aware split in plain C++, one prepared insert in one transaction. Target: at most
//   twice the bare time ("vs_bare_median").
// - Export: InventoryCsv's whole file of a shop of 100,000 items in 40 categories, with pictures
//   and nearly as many prices, written safely, against the same file made bare: the same columns
//   selected with SQLite, the same texts made in plain C++, written, synced and renamed. The two
//   files are checked to be the same bytes. Target: at most 1.5 times the bare time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Paired.h"
#include "ShopStore.h"
#include "WholeFileWrite.h"
#include "exchange/InventoryCsv.h"
#include "exchange/InventoryImport.h"
#include "maintenance/CategoryEntry.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

namespace {

constexpr int kItems = 100000;

QString sourcePath() { return platform::AppFolder::filePath(QStringLiteral("items.csv")); }
QString exportPath() { return platform::AppFolder::filePath(QStringLiteral("export.csv")); }

// A shop's list as a spreadsheet writes it: commas in names and information, prices of a
// thousand and more quoted.
bool writeSource() {
    QList<QStringList> items;
    QRandomGenerator random(7);
    for (int i = 0; i < kItems; ++i) {
        // Prices to the cent, as varied as a shop's.
        const double price = (50 + int(random.bounded(299950u))) / 100.0;
        items << QStringList{QStringLiteral("Item %1, size %2").arg(i).arg(i % 7),
                             shop::categoryName(i % shop::kCategories),
                             i % 3 ? QStringLiteral("Plain information")
                                   : QStringLiteral("Steel, zinc plated \"bright\""),
                             QString::number(i % 500),
                             QString::number(i % 90),
                             Globals::getDollar(price),
                             Globals::getDollar(price * 0.6),
                             Globals::getDollar(price * 0.4),
                             QStringLiteral("ID-%1").arg(i)};
    }
    QFile file(sourcePath());
    return file.open(QIODevice::WriteOnly) && file.write(InventoryCsv::file(items)) > 0;
}

// Back to the first start's store: only "None", empty.
bool emptyStore() {
    platform::Database& db = *Globals::thedatabase;
    const std::optional<QList<ItemStore::CategoryListRow>> rows = ItemStore::categoryListRows(db);
    if (!rows) return false;
    for (const ItemStore::CategoryListRow& row : *rows) {
        const QString name = CategoryEntry::name(row.entry);
        if (name == ItemSchema::kFirstCategory) continue;
        if (!ItemStore::removeCategoryEntry(db, row.rowid) ||
            !ItemStore::dropCategoryTable(db, name))
            return false;
    }
    Globals::categories = {QString(), ItemSchema::kFirstCategory};
    return db.Commit();
}

// The fields of one line, split on commas outside quotes, a doubled quote read as one.
void splitLine(const char*& at, const char* end, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    for (; at < end; ++at) {
        const char c = *at;
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (at + 1 < end && at[1] == '"') {
                field += '"';
                ++at;
            } else {
                quoted = false;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' || c == '\n') {
            ++at;
            break;
        } else {
            field += c;
        }
    }
    fields.push_back(std::move(field));
}

double amount(const std::string& text) {
    std::string digits;
    for (const char c : text)
        if (c != '$' && c != ',') digits += c;
    return std::strtod(digits.c_str(), nullptr);
}

// The import itself, over an emptied store; false when it did not add every item.
bool importOnce() {
    QFile file(sourcePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(file.readAll());
    if (!text) return false;
    const InventoryImport::Outcome outcome = InventoryImport::run(
        *Globals::thedatabase, text->text, {}, [] { return ItemStore::CommitWithStamp(); });
    Globals::categories += outcome.newCategories;
    return outcome.committed && outcome.added == kItems;
}

// The bare import's database, made once.
class BareImport {
public:
    BareImport() {
        const std::string path =
            platform::AppFolder::filePath(QStringLiteral("bare.rsd")).toStdString();
        ready_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK &&
                 sqlite3_exec(db_,
                              "CREATE TABLE IF NOT EXISTS Bare(Name varchar, Searchterms varchar, "
                              "Category varchar, ID varchar, Price double, Quantity integer, "
                              "Image Blob, Description varchar)",
                              nullptr, nullptr, nullptr) == SQLITE_OK &&
                 sqlite3_prepare_v2(db_,
                                    "INSERT INTO Bare(Name, Searchterms, Category, ID, Price, "
                                    "Quantity, Description) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                    -1, &insert_, nullptr) == SQLITE_OK;
    }
    ~BareImport() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    bool ready() const { return ready_; }
    void empty() { sqlite3_exec(db_, "DELETE FROM Bare", nullptr, nullptr, nullptr); }

    bool run() {
        std::string text;
        {
            const int fd = ::open(sourcePath().toUtf8().constData(), O_RDONLY);
            char buffer[1 << 16];
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                text.append(buffer, size_t(n));
            if (fd >= 0) ::close(fd);
        }
        const char* at = text.data();
        const char* const end = at + text.size();
        splitLine(at, end, fields_);  // the heading
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        while (at < end) {
            splitLine(at, end, fields_);
            fields_.resize(9);
            std::string lower = fields_[0];
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            std::string id = fields_[8];
            for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
            const std::string details = fields_[2] + "::;::" + std::to_string(amount(fields_[6])) +
                                        "::;::" + std::to_string(amount(fields_[7])) +
                                        "::;::" + fields_[4];
            sqlite3_bind_text(insert_, 1, fields_[0].data(), int(fields_[0].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert_, 2, lower.data(), int(lower.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert_, 3, fields_[1].data(), int(fields_[1].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert_, 4, id.data(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert_, 5, amount(fields_[5]));
            sqlite3_bind_int(insert_, 6, std::atoi(fields_[3].c_str()));
            sqlite3_bind_text(insert_, 7, details.data(), int(details.size()), SQLITE_STATIC);
            if (sqlite3_step(insert_) != SQLITE_DONE) return false;
            sqlite3_reset(insert_);
        }
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::vector<std::string> fields_;
    bool ready_ = false;
};

// The import and the bare import in the same iteration, each over its emptied store.
void BM_Import(benchmark::State& state) {
    BareImport bare;
    if (!bare.ready()) return state.SkipWithError("the bare database could not be made");
    bench::Paired pair;
    for (auto _ : state) {
        bool emptied = true;
        bool imported = false;
        bool bareImported = false;
        pair.runPrepared([&] { emptied = emptyStore(); }, [&] { imported = importOnce(); },
                         [&] { bare.empty(); }, [&] { bareImported = bare.run(); });
        if (!emptied) return state.SkipWithError("the store could not be emptied");
        if (!imported) return state.SkipWithError("the import did not add every item");
        if (!bareImported) return state.SkipWithError("the bare import failed");
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    pair.report(state, "import", "bare");
}

// The shop the export writes: 100,000 items in 40 categories, one in ten with a picture, nearly
// every one at its own price (from 0.50 to 20,000.00, the larger ones grouped in their money
// texts and so quoted in the file).
constexpr int kExportCategories = 40;
constexpr quint32 kExportPriceSteps = 1999950;

QString shopPath() { return platform::AppFolder::filePath(QStringLiteral("shop.rsd")); }

// A field as the file writes it: between double quotes, each inner one doubled, when it holds a
// comma, a double quote, CR or LF.
void appendField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The money text of the amount: "$", the whole part grouped by commas, the point and the cents.
void appendMoney(std::string& out, double amount) {
    long long cents = std::llround(amount * 100);
    char text[40];
    int at = sizeof text;
    const bool negative = cents < 0;
    if (negative) cents = -cents;
    text[--at] = char('0' + cents % 10);
    cents /= 10;
    text[--at] = char('0' + cents % 10);
    cents /= 10;
    text[--at] = '.';
    for (int placed = 0; cents > 0; ++placed, cents /= 10) {
        if (placed > 0 && placed % 3 == 0) text[--at] = ',';
        text[--at] = char('0' + cents % 10);
    }
    if (negative) text[--at] = '-';
    text[--at] = '$';
    appendField(out, std::string_view(text + at, sizeof text - at));
}

// The part of the details text before the n-th separator (counted from 0), "" past the last.
std::string_view detailsPart(std::string_view details, int n) {
    size_t start = 0;
    for (int part = 0; part < n; ++part) {
        const size_t at = details.find("::;::", start);
        if (at == std::string_view::npos) return {};
        start = at + 5;
    }
    return details.substr(start, details.find("::;::", start) - start);
}

double number(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

// The file the export writes, made bare: the same columns selected in the same order with the
// same rows passed over, each line's texts made as the export makes them for this shop (the
// details split, numbers and money texts, quoting) in plain C++, and the file written, synced
// and renamed; false when it was not. Its bytes are the export's.
bool bareExport(sqlite3* db, const std::vector<std::string>& tables, const std::string& path) {
    std::string out =
        "Description,Category,Information,Inventory,Sales,Retail Price,"
        "Wholesale Price,Item Cost,ID\r";
    for (const std::string& table : tables) {
        sqlite3_stmt* select = nullptr;
        const std::string sql = "SELECT Name, Category, Description, Quantity, Price, ID FROM \"" +
                                table + "\" ORDER BY rowid";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto text = [select](int column) {
                const auto* value =
                    reinterpret_cast<const char*>(sqlite3_column_text(select, column));
                return std::string_view(value ? value : "",
                                        size_t(sqlite3_column_bytes(select, column)));
            };
            const std::string_view name = text(0);
            if (name.empty()) continue;
            const std::string_view details = text(2);
            char digits[32];
            appendField(out, name);
            out += ',';
            const std::string_view category = text(1).substr(0, text(1).find(','));
            appendField(out, category.empty() ? std::string_view(table) : category);
            out += ',';
            appendField(out, detailsPart(details, 0));
            out += ',';
            out.append(digits, size_t(std::snprintf(digits, sizeof digits, "%lld",
                                                    sqlite3_column_int64(select, 3))));
            out += ',';
            out.append(digits, size_t(std::snprintf(digits, sizeof digits, "%.15g",
                                                    number(detailsPart(details, 3)))));
            out += ',';
            appendMoney(out, sqlite3_column_double(select, 4));
            out += ',';
            appendMoney(out, number(detailsPart(details, 1)));
            out += ',';
            appendMoney(out, number(detailsPart(details, 2)));
            out += ',';
            appendField(out, text(5));
            out += '\r';
        }
        sqlite3_finalize(select);
    }
    return bench::writeWhole(path, out, true);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The export and the bare export in the same iteration.
void BM_Export(benchmark::State& state) {
    // Made once: the benchmark library calls this again for each of its runs.
    static const bool built =
        shop::build(shopPath(), kItems, true, kExportCategories, kExportPriceSteps);
    platform::Database store;
    if (!built || !store.Connect(shopPath()))
        return state.SkipWithError("the shop could not be made");
    const QStringList entries = ItemStore::categoryEntries(store).value_or(QStringList());
    sqlite3* db = nullptr;
    if (sqlite3_open(shopPath().toUtf8().constData(), &db) != SQLITE_OK)
        return state.SkipWithError("the database could not be opened");
    std::vector<std::string> tables;
    for (const QString& entry : entries) tables.push_back(CategoryEntry::name(entry).toStdString());
    const std::string barePath = exportPath().toStdString() + ".bare";
    bench::Paired pair;
    for (auto _ : state) {
        bool written = false;
        bool bareWritten = false;
        pair.run(
            [&] {
                const QByteArray bytes = InventoryCsv::exportAll(store, entries);
                written = InventoryCsv::write(exportPath(), bytes).isEmpty();
            },
            [&] { bareWritten = bareExport(db, tables, barePath); });
        if (!written) return state.SkipWithError("the export was not written");
        if (!bareWritten) return state.SkipWithError("the bare export was not written");
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    sqlite3_close(db);
    const QByteArray exported = fileBytes(exportPath());
    if (exported.count('\r') != kItems + 1 ||
        exported != fileBytes(QString::fromStdString(barePath)))
        return state.SkipWithError("the bare export wrote other bytes than the export");
    pair.report(state, "export", "bare");
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = QStringLiteral("$");
    Globals::thedatabase = ItemDatabase::createNew(ItemSchema::livePath());
    if (!Globals::thedatabase || !writeSource()) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::thedatabase->Close();
    return 0;
}
