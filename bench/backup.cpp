// Backing up a large item database through the online backup API, against a plain byte copy
// of the same file in the same run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "maintenance/ItemRecord.h"
#include "platform/AppFolder.h"
#include "platform/Database.h"
#include "store/Backupthread.h"
#include "store/Globals.h"
#include "store/ItemDatabase.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"

namespace {

constexpr int kItems = 100000;
constexpr int kItemsWithPicture = 10000;
constexpr int kPictureBytes = 20 * 1024;

// 100,000 items in ten categories, every tenth with its own 20 kB picture; made once.
bool buildDatabase(const QString& path) {
    auto db = ItemDatabase::createNew(path);
    if (!db) return false;
    QRandomGenerator random(42);
    for (int c = 0; c < 10; ++c) {
        const QString table = QStringLiteral("Category %1").arg(c);
        db->InsertRecord(ItemSchema::kCategoryList, {{QStringLiteral("Name"), table}});
        db->SQLExecute(ItemSchema::createTableOrderA(table));
    }
    QByteArray picture(kPictureBytes, Qt::Uninitialized);
    for (int i = 0; i < kItems; ++i) {
        ItemRecord item;
        item.name = QStringLiteral("Item %1").arg(i);
        item.id = QStringLiteral("ID%1").arg(i);
        item.category = QStringLiteral("Category %1").arg(i % 10);
        item.price = 1 + i % 500;
        item.quantity = i % 97;
        item.description =
            ItemRecord::composeDetails(QStringLiteral("Information"), QStringLiteral("1"),
                                       QStringLiteral("0.5"), QStringLiteral("3"));
        if (i % (kItems / kItemsWithPicture) == 0) {
            random.fillRange(reinterpret_cast<quint32*>(picture.data()), kPictureBytes / 4);
            item.image = picture;
        }
        if (!ItemStore::insertItem(*db, item.category, item)) return false;
    }
    return db->Close();
}

void BM_BackupRun(benchmark::State& state) {
    for (auto _ : state) {
        Globals::databasechanged_bak = true;
        if (Backupthread::runOnce() != Backupthread::Outcome::Copied) {
            state.SkipWithError("the backup failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFile(ItemSchema::livePath()).size());
}

void BM_PlainFileCopy(benchmark::State& state) {
    const QString target = platform::AppFolder::filePath(QStringLiteral("plain copy.rsd"));
    for (auto _ : state) {
        QFile::remove(target);
        if (!QFile::copy(ItemSchema::livePath(), target)) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFile(ItemSchema::livePath()).size());
}

BENCHMARK(BM_BackupRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    platform::AppFolder::setPath(folder.path());
    if (!buildDatabase(ItemSchema::livePath())) return 1;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
