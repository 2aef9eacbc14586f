#include "records/PurchaseUndo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "store/ItemStore.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"

namespace {

using platform::SafeFile;

struct TotalsFile {
    QString path;
    // None when the undo made the file.
    std::optional<QByteArray> old;
};

std::optional<QByteArray> readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Subtracts the sale from one totals file, keeping what it held to put back.
bool subtract(SalesTotals::Period period, QDate date, const SalesTotals& sale,
              QList<TotalsFile>& written) {
    const bool existed = QFileInfo::exists(SalesTotals::path(period, date));
    const QString path = SalesTotals::file(period, date);
    const std::optional<QByteArray> old = readBytes(path);
    const std::optional<SalesTotals> totals = SalesTotals::read(path);
    if (!existed) written << TotalsFile{path, std::nullopt};
    if (!old || !totals) return false;
    SalesTotals lowered = *totals;
    lowered.units = static_cast<qint32>(
        qBound(qint64(INT32_MIN), qint64(lowered.units) - sale.units, qint64(INT32_MAX)));
    lowered.netProfit -= sale.netProfit;
    lowered.taxFees -= sale.taxFees;
    if (!lowered.write(path)) return false;
    if (existed) written << TotalsFile{path, *old};
    return true;
}

void noteOnce(QStringList& names, const QString& name) {
    if (!names.contains(name)) names << name;
}

}  // namespace

PurchaseUndo::Result PurchaseUndo::undo(platform::Database* db, const QString& name,
                                        const Commit& commit, QStringList& goneItems) {
    const QDir folder(SaleRecord::folder());
    const QString path = folder.filePath(name);
    if (!QFileInfo::exists(path)) return Result::Missing;
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes) return Result::Unreadable;
    const std::optional<SaleRecord> sale =
        SaleRecord::parse(platform::TextEncoding::decodeUnknown(*bytes));
    if (!sale) return Result::Unreadable;
    const QDate date = platform::Clock::fromTotalSeconds(platform::Val(name)).date();

    // Hidden, the record leaves the history at once and cannot be undone a second time while
    // this undo runs; it keeps its bytes until the undo has been committed.
    const QString hidden = folder.filePath(u'.' + name + QStringLiteral(".undo"));
    if (SafeFile::renameNoReplace(path, hidden) != SafeFile::NewFile::Written)
        return Result::Failed;

    QStringList gone;
    QList<TotalsFile> written;
    const auto fail = [&] {
        if (db) db->Rollback();
        for (const TotalsFile& file : written) {
            if (file.old)
                SafeFile::write(file.path, *file.old);
            else
                QFile::remove(file.path);
        }
        SafeFile::renameNoReplace(hidden, path);
        return Result::Failed;
    };

    if (!db) return fail();
    for (const SaleLine& line : sale->lines) {
        // A special cost has no stock.
        if (line.category.isEmpty()) continue;
        const ItemStore::StockChange change = ItemStore::changeStockAndSales(
            *db, line.category, 0, line.name, -qint64(SaleRecord::unitsOf(line.quantity)));
        if (change == ItemStore::StockChange::Failed) return fail();
        if (change == ItemStore::StockChange::ItemGone) noteOnce(gone, line.name);
    }
    const SalesTotals totals{sale->units(), sale->netProfit, sale->taxFees};
    if (!subtract(SalesTotals::Period::Month, date, totals, written)) return fail();
    if (!subtract(SalesTotals::Period::Day, date, totals, written)) return fail();
    if (!commit()) return fail();

    QFile::remove(hidden);
    for (const QString& item : gone) noteOnce(goneItems, item);
    return Result::Undone;
}

PurchaseUndo::Run PurchaseUndo::undoAll(platform::Database* db, const QStringList& names,
                                        const Commit& commit) {
    Run run;
    for (const QString& name : names) {
        const Result result = undo(db, name, commit, run.goneItems);
        if (result == Result::Failed) {
            run.failed = true;
            break;
        }
        if (result == Result::Unreadable)
            run.unreadable << name;
        else
            run.handled << name;
    }
    return run;
}

bool PurchaseUndo::remove(const QString& name) {
    const QString path = QDir(SaleRecord::folder()).filePath(name);
    return !QFileInfo::exists(path) || QFile::remove(path);
}
