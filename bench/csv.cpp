// The inventory CSV, each side against its bare limit in the same iteration:
// - Import: InventoryImport over a spreadsheet's file of 100,000 and of 400,000 items in 50
//   categories (reading and decoding the file, every line checked and added, the categories
//   made, the commit with its stamp) against the same file imported bare in plain C++ over the
//   SQLite C API: read, checked to be UTF-8 text, split into fields by RFC 4180 (quoted fields
//   with doubled quotes, commas and line ends inside), the amounts read, and every item
//   inserted with a prepared statement into the program's own category tables (made on the way,
//   each with its entry in the category list, the same columns) in one transaction, then the
//   stamp. Each side imports into a fresh store of its own in every iteration, made untimed.
//   Target: at most 1.5 times the bare time ("vs_bare_median"). The same for a file of
//   2,500,000 short rows (a letter's name and category, the other fields empty: 27.5 MB), and
//   for a file of 400,000 items whose five number fields all hold "n/a", which the import reads
//   as 0 and tells the user of (the bare import reads them as 0 too).
//   Beside the times, each side's peak memory ("import_peak_mb", "bare_peak_mb",
//   "vs_bare_peak"): the peak resident set of a process of this program that makes a fresh
//   store and imports the file into it, one side alone. Target: at most 1.5 times the bare
//   import's, the file's text held as each side holds it included.
// - Export: InventoryCsv's whole file of a shop of 100,000 items in 40 categories, with pictures
//   and nearly as many prices, written safely, against the same file made bare: the same columns
//   selected with SQLite, the same texts made in plain C++, written, synced and renamed, the
//   folder synced. The two files are checked to be the same bytes. Target: at most 1.5 times the
//   bare time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Paired.h"
#include "PeakMemory.h"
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

// What a file to import holds: a shop's list of items, the shortest rows that make an item, or
// a shop's list whose number fields hold no number.
enum class Source { Items, ShortRows, NoNumbers };

QString sourcePath(int count, Source kind) {
    const QString name = kind == Source::Items       ? QStringLiteral("items-%1.csv")
                         : kind == Source::ShortRows ? QStringLiteral("short-%1.csv")
                                                     : QStringLiteral("no-numbers-%1.csv");
    return platform::AppFolder::filePath(name.arg(count));
}
QString exportPath() { return platform::AppFolder::filePath(QStringLiteral("export.csv")); }

// A shop's list as a spreadsheet writes it: commas in names and information, quotes in some
// information, prices of a thousand and more quoted; or the same list with "n/a" in each of its
// number fields. Written once per size.
bool writeItems(int count, Source kind) {
    if (QFile::exists(sourcePath(count, kind))) return true;
    const bool numbers = kind == Source::Items;
    const QString none = QStringLiteral("n/a");
    QList<QStringList> items;
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        // Prices to the cent, as varied as a shop's.
        const double price = (50 + int(random.bounded(299950u))) / 100.0;
        items << QStringList{QStringLiteral("Item %1, size %2").arg(i).arg(i % 7),
                             shop::categoryName(i % shop::kCategories),
                             i % 3 ? QStringLiteral("Plain information")
                                   : QStringLiteral("Steel, zinc plated \"bright\""),
                             numbers ? QString::number(i % 500) : none,
                             numbers ? QString::number(i % 90) : none,
                             numbers ? Globals::getDollar(price) : none,
                             numbers ? Globals::getDollar(price * 0.6) : none,
                             numbers ? Globals::getDollar(price * 0.4) : none,
                             QStringLiteral("ID-%1").arg(i)};
    }
    QFile file(sourcePath(count, kind));
    return file.open(QIODevice::WriteOnly) && file.write(InventoryCsv::file(items)) > 0;
}

// Rows of a one-letter name and category and nothing else ("a,A,,,,,,,"), under the heading:
// the most lines a file of its size holds.
bool writeShortRows(int count) {
    const QString path = sourcePath(count, Source::ShortRows);
    if (QFile::exists(path)) return true;
    QByteArray text = InventoryCsv::header().join(u',').toUtf8() + '\r';
    text.reserve(text.size() + qsizetype(count) * 11);
    for (int i = 0; i < count; ++i) {
        text += char('a' + i % 26);
        text += ',';
        text += char('A' + i % 5);
        text += ",,,,,,,\r";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool writeSource(int count, Source kind) {
    return kind == Source::ShortRows ? writeShortRows(count) : writeItems(count, kind);
}

QString storePath(const char* side) {
    return platform::AppFolder::filePath(QStringLiteral("%1.rsd").arg(QLatin1String(side)));
}

// A fresh first start's store at `path` (only "None", empty), the old one removed first.
std::shared_ptr<platform::Database> freshStore(const QString& path) {
    QFile::remove(path);
    return ItemDatabase::createNew(path);
}

// The import itself, into the fresh store; false when it did not add every item.
bool importOnce(const QString& source, int items) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(file.readAll());
    if (!text) return false;
    const InventoryImport::Outcome outcome = InventoryImport::run(
        *Globals::thedatabase, *text, {}, [] { return ItemStore::CommitWithStamp(); });
    Globals::categories += outcome.newCategories;
    return outcome.committed && outcome.added == items;
}

// Whether `text` is UTF-8 throughout and holds no control character but tab and the line and
// page ends.
bool isUtf8Text(std::string_view text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    while (at < end) {
        const unsigned char c = *at;
        if (c < 0x80) {
            if ((c < 0x20 && (c < 0x09 || c > 0x0D)) || c == 0x7F) return false;
            ++at;
            continue;
        }
        int more = 0;
        unsigned int code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - at <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((at[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (at[i] & 0x3F);
        }
        // Overlong forms, surrogates and past U+10FFFF.
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        at += more + 1;
    }
    return true;
}

// The fields of the record at `at` (RFC 4180: a quote opens a quoted field only as its first
// character; inside it commas and line ends are text and a doubled quote is one), into the
// reused `fields`; `count` tells how many it had. The record ends at CR, LF or CR LF.
void splitRecord(const char*& at, const char* end, std::vector<std::string>& fields,
                 size_t& count) {
    count = 0;
    for (;;) {
        if (count == fields.size()) fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        if (at < end && *at == '"') {
            ++at;
            for (;;) {
                const char* quote =
                    static_cast<const char*>(std::memchr(at, '"', size_t(end - at)));
                if (!quote) quote = end;
                field.append(at, size_t(quote - at));
                at = quote;
                if (at >= end) break;
                if (at + 1 < end && at[1] == '"') {
                    field += '"';
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
        }
        const char* from = at;
        while (at < end && *at != ',' && *at != '\r' && *at != '\n') ++at;
        field.append(from, size_t(at - from));
        if (at < end && *at == ',') {
            ++at;
            continue;
        }
        if (at < end && *at == '\r') ++at;
        if (at < end && *at == '\n') ++at;
        return;
    }
}

// The number of an amount field: "$" and "," left out.
double amount(const std::string& text) {
    char digits[64];
    size_t n = 0;
    for (const char c : text)
        if (c != '$' && c != ',' && n + 1 < sizeof digits) digits[n++] = c;
    digits[n] = 0;
    return std::strtod(digits, nullptr);
}

void appendNumber(std::string& out, double value) {
    char text[32];
    out.append(text, size_t(std::to_chars(text, text + sizeof text, value).ptr - text));
}

// The bare import into a fresh store of the program's own making.
class BareImport {
public:
    // Opened untimed, as the program's store is.
    bool open(const QString& path) {
        close();
        return sqlite3_open_v2(path.toUtf8().constData(), &db_,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) == SQLITE_OK;
    }
    ~BareImport() { close(); }

    // Every item of the file at `path` added; false when any was not.
    bool run(const std::string& path, int items) {
        std::string text;
        {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (fd < 0 || ::fstat(fd, &info) != 0) return false;
            text.resize(size_t(info.st_size));
            const bool read = ::read(fd, text.data(), text.size()) == ssize_t(text.size());
            ::close(fd);
            if (!read) return false;
        }
        std::string_view body(text);
        if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
        if (!isUtf8Text(body)) return false;
        const char* at = body.data();
        const char* const end = at + body.size();
        size_t count = 0;
        splitRecord(at, end, fields_, count);  // the heading
        if (!exec("BEGIN IMMEDIATE") ||
            sqlite3_prepare_v2(db_, "INSERT INTO categorylist3750 (Name) VALUES (?)", -1, &entry_,
                               nullptr) != SQLITE_OK)
            return false;
        int added = 0;
        std::string lower;
        std::string upper;
        std::string details;
        while (at < end) {
            splitRecord(at, end, fields_, count);
            if (fields_[0].empty()) continue;
            while (count < 9) fields_[count++].clear();
            sqlite3_stmt* insert = insertFor(fields_[1]);
            if (!insert) return false;
            lower = fields_[0];
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            upper = fields_[8];
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            details = fields_[2];
            details += "::;::";
            appendNumber(details, amount(fields_[6]));
            details += "::;::";
            appendNumber(details, amount(fields_[7]));
            details += "::;::";
            appendNumber(details, amount(fields_[4]));
            const auto bind = [insert](int column, const std::string& value) {
                sqlite3_bind_text(insert, column, value.data(), int(value.size()), SQLITE_STATIC);
            };
            bind(1, fields_[0]);
            bind(2, lower);
            bind(3, fields_[1]);
            bind(4, upper);
            sqlite3_bind_double(insert, 5, amount(fields_[5]));
            sqlite3_bind_int(insert, 6, std::atoi(fields_[3].c_str()));
            bind(7, details);
            if (sqlite3_step(insert) != SQLITE_DONE) return false;
            sqlite3_reset(insert);
            ++added;
        }
        if (!exec("COMMIT")) return false;
        const int stamp = ::open((path + ".stamp").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const double now = 1;
        if (stamp < 0 || ::pwrite(stamp, &now, sizeof now, 0) != sizeof now) return false;
        ::close(stamp);
        return added == items;
    }

private:
    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The insert into the category's table, the category made (its entry and its table) the
    // first time the file names it.
    sqlite3_stmt* insertFor(const std::string& category) {
        const auto known = inserts_.find(category);
        if (known != inserts_.end()) return known->second;
        const std::string entry = category + ":0:";
        sqlite3_bind_text(entry_, 1, entry.data(), int(entry.size()), SQLITE_STATIC);
        const bool listed = sqlite3_step(entry_) == SQLITE_DONE;
        sqlite3_reset(entry_);
        std::string quoted = "\"";
        for (const char c : category) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        const std::string create =
            "create table " + quoted +
            "(Name varchar,Searchterms varchar,Category varchar,ID varchar,Price double, "
            "Quantity integer, Image Blob, Description varchar)";
        const std::string sql = "INSERT INTO " + quoted +
                                " (Name, Searchterms, Category, ID, Price, Quantity, "
                                "Description) VALUES (?, ?, ?, ?, ?, ?, ?)";
        sqlite3_stmt* insert = nullptr;
        if (!listed || !exec(create.c_str()) ||
            sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
            return nullptr;
        inserts_.emplace(category, insert);
        return insert;
    }

    void close() {
        for (auto& [category, insert] : inserts_) sqlite3_finalize(insert);
        inserts_.clear();
        sqlite3_finalize(entry_);
        entry_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* entry_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> inserts_;
    std::vector<std::string> fields_;
};

// The CPU time of the calling thread so far, in ms: on a shared machine the wall time also
// holds the waits for other programs' use of the processors and the disk.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// `work`, its CPU time added to `into`.
template <typename Work>
auto cpuTimed(std::vector<double>& into, Work&& work) {
    return [&into, &work] {
        const double start = threadCpuMs();
        work();
        into.push_back(threadCpuMs() - start);
    };
}

// The side of an import run in a process of its own: "import" or "bare".
constexpr char kPeakFlag[] = "--peak-of=";

// The child: a fresh store made and the file at `source` imported into it by one side alone;
// prints the process's peak resident set in kB.
int peakChild(const QString& side, const QString& source, int count) {
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    bool imported = false;
    if (side == QLatin1String("import")) {
        Globals::thedatabase = freshStore(storePath("import"));
        Globals::categories = {QString(), ItemSchema::kFirstCategory};
        imported = Globals::thedatabase && importOnce(source, count);
        Globals::thedatabase.reset();
    } else {
        const QString path = storePath("bare");
        BareImport bare;
        imported = freshStore(path) && bare.open(path) && bare.run(source.toStdString(), count);
    }
    if (!imported) return 1;
    std::printf("%lld\n", static_cast<long long>(bench::peakResidentKb()));
    return 0;
}

// The peak of a child that runs `side` over the file; 0 when it failed.
qint64 peakOf(const char* side, const QString& source, int count) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QLatin1String(kPeakFlag) + QLatin1String(side), source, QString::number(count)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return 0;
    return process.readAllStandardOutput().trimmed().toLongLong();
}

// The import and the bare import in the same iteration, each into a fresh store of its own.
// Besides the wall times, each side's CPU time ("<side>_cpu_ms_*", "vs_bare_cpu_*") and peak
// memory.
void BM_Import(benchmark::State& state) {
    const int items = int(state.range(0));
    const auto kind = Source(state.range(1));
    if (!writeSource(items, kind)) return state.SkipWithError("the file could not be written");
    const QString sourceFile = sourcePath(items, kind);
    const std::string source = sourceFile.toStdString();
    BareImport bare;
    bench::Paired pair;
    std::vector<double> importCpu;
    std::vector<double> bareCpu;
    for (auto _ : state) {
        bool fresh = true;
        bool imported = false;
        bool bareImported = false;
        pair.runPrepared(
            [&] {
                Globals::thedatabase.reset();
                Globals::thedatabase = freshStore(storePath("import"));
                Globals::categories = {QString(), ItemSchema::kFirstCategory};
                fresh = fresh && Globals::thedatabase != nullptr;
            },
            cpuTimed(importCpu, [&] { imported = fresh && importOnce(sourceFile, items); }),
            [&] {
                const QString path = storePath("bare");
                fresh = fresh && freshStore(path) != nullptr && bare.open(path);
            },
            cpuTimed(bareCpu, [&] { bareImported = fresh && bare.run(source, items); }));
        if (!fresh) return state.SkipWithError("a fresh store could not be made");
        if (!imported) return state.SkipWithError("the import did not add every item");
        if (!bareImported) return state.SkipWithError("the bare import failed");
        state.SetIterationTime(pair.lastMeasuredSeconds());
    }
    pair.report(state, "import", "bare");
    for (const double at : {0.0, 0.5}) {
        const std::string figure = at == 0 ? "min" : "median";
        const double importMs = bench::quantile(importCpu, at);
        const double bareMs = bench::quantile(bareCpu, at);
        state.counters["import_cpu_ms_" + figure] = importMs;
        state.counters["bare_cpu_ms_" + figure] = bareMs;
        state.counters["vs_bare_cpu_" + figure] = bareMs > 0 ? importMs / bareMs : 0;
    }
    // The median of three processes of each side, one after the other in turn.
    std::vector<double> importPeaks;
    std::vector<double> barePeaks;
    for (int turn = 0; turn < 3; ++turn) {
        importPeaks.push_back(double(peakOf("import", sourceFile, items)));
        barePeaks.push_back(double(peakOf("bare", sourceFile, items)));
    }
    const double importKb = bench::median(importPeaks);
    const double bareKb = bench::median(barePeaks);
    if (bench::quantile(importPeaks, 0) <= 0 || bench::quantile(barePeaks, 0) <= 0)
        return state.SkipWithError("a process measuring the peak memory failed");
    state.counters["import_peak_mb"] = importKb / 1024;
    state.counters["bare_peak_mb"] = bareKb / 1024;
    state.counters["vs_bare_peak"] = importKb / bareKb;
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

// Enough pairs for a steady median and a minimum that was met more than once, at a size a
// shop's list has and at four times it, for the most lines a file of 27.5 MB holds, and for
// four times a shop's list without a number that reads. "source": 0 a shop's list, 1 short
// rows, 2 the list with "n/a" for its numbers.
BENCHMARK(BM_Import)
    ->ArgNames({"items", "source"})
    ->Args({kItems, int(Source::Items)})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Import)
    ->ArgNames({"items", "source"})
    ->Args({4 * kItems, int(Source::Items)})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Import)
    ->ArgNames({"items", "source"})
    ->Args({25 * kItems, int(Source::ShortRows)})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Import)
    ->ArgNames({"items", "source"})
    ->Args({4 * kItems, int(Source::NoNumbers)})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Globals::Currency = QStringLiteral("$");
    if (argc == 4 && std::strncmp(argv[1], kPeakFlag, std::strlen(kPeakFlag)) == 0)
        return peakChild(QString::fromLocal8Bit(argv[1] + std::strlen(kPeakFlag)),
                         QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Globals::thedatabase.reset();
    return 0;
}
