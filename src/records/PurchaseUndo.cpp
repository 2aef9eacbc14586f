#include "records/PurchaseUndo.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "store/ItemStore.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/SalesTotals.h"

namespace {

using platform::SafeFile;

// The sale taken off one totals file, as a journal step. `made` receives the path of a file the
// undo had to make, to remove again if the undo fails.
std::optional<SaleJournal::Totals> totalsStep(SalesTotals::Period period, QDate date,
                                              const SalesTotals& sale, QStringList& made) {
    const QString path = SalesTotals::path(period, date);
    const bool existed = QFileInfo::exists(path);
    std::optional<SaleJournal::Totals> step = SaleJournal::totalsStep(period, date, sale, true);
    if (!existed && QFileInfo::exists(path)) made << path;
    return step;
}

void noteOnce(QStringList& names, const QString& name) {
    if (!names.contains(name)) names << name;
}

}  // namespace

PurchaseUndo::Result PurchaseUndo::undo(platform::Database* db, const QString& name,
                                        const Commit& commit, QStringList& goneItems) {
    const QString path = SaleRecord::path(name);
    if (!QFileInfo::exists(path)) return Result::Missing;
    const std::optional<QByteArray> bytes = SafeFile::read(path);
    if (!bytes) return Result::Unreadable;
    const std::optional<SaleRecord> sale =
        SaleRecord::parse(platform::TextEncoding::decodeUnknown(*bytes));
    if (!sale) return Result::Unreadable;
    const QDate date = platform::Clock::fromTotalSeconds(platform::Val(name)).date();
    if (!db) return Result::Failed;

    const SaleJournal::Lock lock;
    SaleJournal journal;
    journal.kind = SaleJournal::Kind::Undo;
    journal.recordName = name;
    journal.recordBytes = *bytes;

    QStringList made;
    const auto dropMade = [&] {
        db->Rollback();
        for (const QString& file : made) QFile::remove(file);
        return Result::Failed;
    };

    // The stock changes wait in one transaction, so nothing of the undo lasts before its
    // journal does.
    QStringList gone;
    for (const SaleLine& line : sale->lines) {
        // A special cost has no stock.
        if (line.category.isEmpty()) continue;
        ItemStore::RowChange rowChange;
        const ItemStore::StockChange change = ItemStore::changeStockAndSales(
            *db, line.category, 0, line.name, -platform::Val(line.quantity), &rowChange);
        if (change == ItemStore::StockChange::Failed) return dropMade();
        if (change == ItemStore::StockChange::ItemGone) noteOnce(gone, line.name);
        if (change == ItemStore::StockChange::Changed) journal.addRow(rowChange);
    }
    const SalesTotals totals{sale->units(), sale->netProfit, sale->taxFees};
    for (const SalesTotals::Period period :
         {SalesTotals::Period::Month, SalesTotals::Period::Day}) {
        const std::optional<SaleJournal::Totals> step = totalsStep(period, date, totals, made);
        if (!step) return dropMade();
        journal.totals << *step;
    }
    SaleJournal::step("rows");

    const std::optional<QString> journalPath = journal.file();
    if (!journalPath) return dropMade();
    SaleJournal::step("journal");

    // Hidden, the record leaves the history at once and cannot be undone a second time, by this
    // copy or another; it keeps its bytes until the undo has been committed.
    const QString hidden = SaleJournal::hiddenRecordPath(name);
    if (SafeFile::renameNoReplace(path, hidden) != SafeFile::NewFile::Written) {
        QFile::remove(*journalPath);
        dropMade();
        return QFileInfo::exists(path) ? Result::Failed : Result::Missing;
    }
    SaleJournal::step("hide");

    // A failed step puts everything back. What cannot be put back is finished instead: the
    // journal then keeps what remains of the undo for the next start.
    QList<bool> applied(journal.totals.size(), false);
    const auto putBack = [&] {
        db->Rollback();
        SaleJournal rest = journal;
        rest.relative = true;
        rest.totals.clear();
        for (qsizetype i = 0; i < journal.totals.size(); ++i) {
            const SaleJournal::Totals& step = journal.totals[i];
            const QString file = SalesTotals::path(step.period, step.date);
            if (applied[i])
                applied[i] = made.contains(file) ? !QFile::remove(file) && QFileInfo::exists(file)
                                                 : !SafeFile::write(file, step.before);
            if (!applied[i]) rest.totals << step;
        }
        const bool recordBack =
            SafeFile::renameNoReplace(hidden, path) == SafeFile::NewFile::Written;
        if (recordBack && !applied.contains(true))
            QFile::remove(*journalPath);
        else
            rest.refile(*journalPath);
        return Result::Failed;
    };
    for (qsizetype i = 0; i < journal.totals.size(); ++i) {
        if (!SaleJournal::applyTotals(journal.totals[i])) return putBack();
        applied[i] = true;
        SaleJournal::step(i == 0 ? "month" : "day");
    }
    if (!commit()) return putBack();
    SaleJournal::step("commit");

    QFile::remove(hidden);
    SaleJournal::step("record");
    QFile::remove(*journalPath);
    SaleJournal::step("done");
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
    const QString path = SaleRecord::path(name);
    return !QFileInfo::exists(path) || QFile::remove(path);
}
