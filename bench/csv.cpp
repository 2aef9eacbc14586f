// The inventory CSV at 100,000 items in 50 categories, each side against its bare limit in the
// same iteration:
// - Import: InventoryImport over the file (decoding, each line checked and added on its own,
//   categories made, the commit with its stamp) against the same file read and inserted bare:
//   a quote-aware split in plain C++, one prepared insert in one transaction. Target: at most
//   twice the bare time ("vs_bare_median").
// - Export: InventoryCsv's whole file written safely against the same columns selected bare,
//   formatted with snprintf and written, synced and renamed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// The store holding the source's 100,000 items, for the exports.
bool fillStore() {
    if (!emptyStore()) return false;
    QFile file(sourcePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const InventoryImport::Outcome outcome =
        InventoryImport::run(*Globals::thedatabase, InventoryImport::decode(file.readAll())->text);
    Globals::categories += outcome.newCategories;
    return outcome.committed && outcome.added == kItems;
}

// The columns the export writes, selected bare and formatted with snprintf, the file written
// whole; false when it was not.
bool bareExport(sqlite3* db, const std::vector<std::string>& tables, const std::string& path) {
    std::string out =
        "Description,Category,Information,Inventory,Sales,Retail Price,"
        "Wholesale Price,Item Cost,ID\r";
    for (const std::string& table : tables) {
        sqlite3_stmt* select = nullptr;
        const std::string sql =
            "SELECT Name, Category, Description, Quantity, Price, ID FROM \"" + table + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) continue;
        char line[1024];
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto text = [select](int column) {
                const auto* value = sqlite3_column_text(select, column);
                return value ? reinterpret_cast<const char*>(value) : "";
            };
            std::snprintf(line, sizeof line, "\"%s\",%s,\"%s\",%lld,0,\"$%.2f\",$0,$0,%s\r",
                          text(0), text(1), text(2), sqlite3_column_int64(select, 3),
                          sqlite3_column_double(select, 4), text(5));
            out += line;
        }
        sqlite3_finalize(select);
    }
    return bench::writeWhole(path, out, true);
}

// The export and the bare export in the same iteration.
void BM_Export(benchmark::State& state) {
    if (!fillStore()) return state.SkipWithError("the store could not be filled");
    sqlite3* db = nullptr;
    if (sqlite3_open(ItemSchema::livePath().toUtf8().constData(), &db) != SQLITE_OK)
        return state.SkipWithError("the database could not be opened");
    std::vector<std::string> tables;
    for (int i = 1; i < Globals::categories.size(); ++i)
        tables.push_back(CategoryEntry::name(Globals::categories[i]).toStdString());
    const std::string barePath = exportPath().toStdString() + ".bare";
    const std::span<const QString> all(Globals::categories);
    bench::Paired pair;
    for (auto _ : state) {
        bool written = false;
        bool bareWritten = false;
        pair.run(
            [&] {
                const QByteArray bytes =
                    InventoryCsv::exportAll(*Globals::thedatabase, all.subspan(1));
                written = InventoryCsv::write(exportPath(), bytes).isEmpty();
            },
            [&] { bareWritten = bareExport(db, tables, barePath); });
        if (!written) return state.SkipWithError("the export was not written");
        if (!bareWritten) return state.SkipWithError("the bare export was not written");
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    sqlite3_close(db);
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
