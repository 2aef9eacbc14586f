// Rebuild Database over the bench shop of 100,000 items (or --items=N) in 50 categories, one in
// ten with a 20 kB picture.
//
// BM_SoundRebuildAgainstVacuumInto: the rebuild of a sound store against SQLite's own compacting
// copy (VACUUM INTO) of the same file, each side going first in turn in every iteration and
// each starting from the same file freshly put in place. Target: within 1.5x ("vs_vacuum_into_
// median"). The times are the time the user waits: the rebuild checks the whole file on a second
// thread while it copies, so its processor time is more than its figure here.
//
// BM_SalvageAgainstSoundRebuild/N: the rebuild of the same store with the root page of its
// category N overwritten (rows read from the pages) against the rebuild of the sound file, each
// in a process of its own so that its peak resident memory is its alone ("salvage_peak_rss_mb"
// against "sound_rebuild_peak_rss_mb", and their ratio); the time is the rebuild's own, without
// the process's start. The first category of the 50 made and the last, as the copy meets the
// damage at its start or at its end. Target: within 2x in time ("vs_sound_rebuild_median") and
// in peak memory ("vs_sound_rebuild_peak_rss"), at 100,000 and at 400,000 items alike.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Paired.h"
#include "PeakMemory.h"
#include "ShopStore.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/DatabaseRebuild.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

namespace {

int items = 100000;
using Clock = std::chrono::steady_clock;

// The sound shop, and copies of it with one category's root page overwritten, by category;
// outside every application folder a rebuild runs in.
QString soundFile;
std::map<int, QString> damagedFiles;

// Overwrites the root page of `table` in the database file at `path` with noise.
bool damageRoot(const QString& path, const QString& table) {
    sqlite3* db = nullptr;
    qint64 pageSize = 0;
    qint64 root = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const QByteArray name = table.toUtf8();
        if (sqlite3_prepare_v2(db,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                               "sqlite_master WHERE type = 'table' AND name = ?",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_STATIC) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            root = sqlite3_column_int64(statement, 0);
            pageSize = sqlite3_column_int64(statement, 1);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    if (root < 2 || pageSize < 512) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek((root - 1) * pageSize)) return false;
    QByteArray noise(int(pageSize), Qt::Uninitialized);
    QRandomGenerator random(53);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    return file.write(noise) == pageSize;
}

// An application folder of its own with a copy of `file` as its item database, open as the
// program holds it after the opening, with its category list in memory.
std::unique_ptr<QTemporaryDir> openCopyOf(const QString& file) {
    Globals::thedatabase.reset();
    auto folder = std::make_unique<QTemporaryDir>();
    platform::AppFolder::setPath(folder->path());
    if (!QFile::copy(file, ItemSchema::livePath())) return nullptr;
    auto db = std::make_shared<platform::Database>();
    if (!db->Connect(ItemSchema::livePath())) return nullptr;
    Globals::categories =
        QStringList{QString()} + ItemStore::categoryEntries(*db).value_or(QStringList{});
    Globals::thedatabase = db;
    return folder;
}

bool vacuumInto(const QString& target) {
    sqlite3* db = nullptr;
    bool done = false;
    if (sqlite3_open_v2(QFile::encodeName(ItemSchema::livePath()).constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const QByteArray path = QFile::encodeName(target);
        done = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &statement, nullptr) == SQLITE_OK &&
               sqlite3_bind_text(statement, 1, path.constData(), int(path.size()), SQLITE_STATIC) ==
                   SQLITE_OK &&
               sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return done;
}

void BM_SoundRebuildAgainstVacuumInto(benchmark::State& state) {
    bench::Paired paired;
    bool good = true;
    std::unique_ptr<QTemporaryDir> folder;
    for (auto _ : state) {
        paired.runPrepared([&] { folder = openCopyOf(soundFile); },
                           [&] {
                               good =
                                   good && folder &&
                                   DatabaseRebuild::Rebuild() == DatabaseRebuild::Outcome::Rebuilt;
                           },
                           [&] { folder = openCopyOf(soundFile); },
                           [&] {
                               good = good && folder &&
                                      vacuumInto(folder->filePath(QStringLiteral("vacuumed.rsd")));
                           });
        if (!good) {
            state.SkipWithError("a rebuild or a VACUUM INTO failed");
            break;
        }
    }
    Globals::thedatabase.reset();
    folder.reset();
    if (good) paired.report(state, "rebuild", "vacuum_into");
}

// Run as a process of its own: rebuilds a copy of `file`; prints the rebuild's time in ms and
// the process's peak in kB.
int measureRebuild(const QString& file, bool damaged) {
    const std::unique_ptr<QTemporaryDir> folder = openCopyOf(file);
    if (!folder) return 1;
    DatabaseRebuild::Report report;
    const Clock::time_point start = Clock::now();
    if (DatabaseRebuild::Rebuild(&report) != DatabaseRebuild::Outcome::Rebuilt) return 2;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // A salvage that read nothing from the pages would not be the one measured.
    if (report.fromDamagedFile() != damaged || (damaged && report.fromPages.isEmpty())) return 3;
    std::printf("%f %lld\n", ms, static_cast<long long>(bench::peakResidentKb()));
    Globals::thedatabase.reset();
    return 0;
}

struct Figures {
    double ms = 0;
    qint64 peakKb = 0;
};

Figures rebuildInProcess(const QString& file, bool damaged) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {damaged ? QStringLiteral("--rebuild-damaged") : QStringLiteral("--rebuild"),
                   file, QStringLiteral("--items=%1").arg(items)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return {};
    const QList<QByteArray> said = process.readAllStandardOutput().trimmed().split(' ');
    return {said.value(0).toDouble(), said.value(1).toLongLong()};
}

void BM_SalvageAgainstSoundRebuild(benchmark::State& state) {
    const int category = static_cast<int>(state.range(0));
    QString& damagedFile = damagedFiles[category];
    if (damagedFile.isEmpty()) {
        damagedFile =
            QFileInfo(soundFile).dir().filePath(QStringLiteral("damaged-%1.rsd").arg(category));
        if (!QFile::copy(soundFile, damagedFile) ||
            !damageRoot(damagedFile, shop::categoryName(category)))
            return state.SkipWithError("the damaged store could not be made");
    }
    bench::Paired paired;
    qint64 salvagePeak = 0;
    qint64 soundPeak = 0;
    bool good = true;
    for (auto _ : state) {
        paired.runFigured(
            [&] {
                const Figures f = rebuildInProcess(damagedFile, true);
                good = good && f.peakKb > 0;
                salvagePeak = std::max(salvagePeak, f.peakKb);
                return f.ms;
            },
            [&] {
                const Figures f = rebuildInProcess(soundFile, false);
                good = good && f.peakKb > 0;
                soundPeak = std::max(soundPeak, f.peakKb);
                return f.ms;
            });
        if (!good) {
            state.SkipWithError("a rebuild failed");
            return;
        }
    }
    paired.report(state, "salvage", "sound_rebuild");
    state.counters["salvage_peak_rss_mb"] = salvagePeak / 1024.0;
    state.counters["sound_rebuild_peak_rss_mb"] = soundPeak / 1024.0;
    state.counters["vs_sound_rebuild_peak_rss"] =
        soundPeak > 0 ? double(salvagePeak) / soundPeak : 0;
}

BENCHMARK(BM_SoundRebuildAgainstVacuumInto)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_SalvageAgainstSoundRebuild)
    ->Arg(0)
    ->Arg(shop::kCategories - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    items = shop::takeItemsOption(argc, argv, items);
    QCoreApplication app(argc, argv);
    if (argc == 3 &&
        (qstrcmp(argv[1], "--rebuild") == 0 || qstrcmp(argv[1], "--rebuild-damaged") == 0))
        return measureRebuild(QString::fromLocal8Bit(argv[2]),
                              qstrcmp(argv[1], "--rebuild-damaged") == 0);
    QTemporaryDir files;
    soundFile = files.filePath(QStringLiteral("sound.rsd"));
    if (!shop::build(soundFile, items)) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
