#include "records/SaleRemoval.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "platform/Reason.h"
#include "platform/SafeFile.h"
#include "records/TransactionList.h"
#include "store/SaleJournal.h"
#include "store/SaleRecord.h"
#include "store/TotalsWriteCheck.h"
#include "store/UncountedSales.h"
#include "store/UncountedStore.h"

using platform::SafeFile;
using platform::WithReason;

SaleRemoval::Outcome SaleRemoval::remove(platform::Database* db, const QString& name,
                                         const Commit& commit) {
    const SaleJournal::Lock lock;
    // What a copy that stopped left is finished first: the removal's lines follow from the list
    // as that leaves it, and a change still waiting could move the shares they place.
    if (SaleJournal::recover(lock, db, commit).unsettled || SaleJournal::pendingOrCounting(name))
        return {Result::Pending};
    const QString path = SaleRecord::path(name);
    if (!QFileInfo::exists(path)) return {};
    const QString folder = QDir::toNativeSeparators(SaleRecord::folder());
    if (!TransactionList::isRecordName(name)) {
        if (SafeFile::remove(path)) return {};
        return {
            Result::Refused,
            WithReason(QStringLiteral("it could not be deleted from the folder \"%1\"").arg(folder),
                       SafeFile::lastError())};
    }
    QString why;
    const auto unreadList = [&] {
        return Outcome{Result::Refused, UncountedSales::unreadTold(why)};
    };
    std::optional<UncountedStore> list = UncountedStore::open(&why, {name});
    std::optional<UncountedSales> counting =
        list ? UncountedSales::load(*list, {name}, &why) : std::nullopt;
    if (!counting) return unreadList();

    SaleJournal journal;
    journal.kind = SaleJournal::Kind::Undo;
    journal.removal = true;
    journal.recordName = name;
    // With its bytes, a removal cut short before its record left the history is finished too;
    // a record that does not read whole goes only once it has left it, else the journal is
    // dropped.
    const SaleRecord::Loaded record = SaleRecord::load(path);
    if (record.status == SaleRecord::Load::Read) journal.recordBytes = record.bytes;
    // Where its shares lie follows from the day it was counted under, which the record tells.
    counting->setCountedDay(name, SaleRecord::countedDay(name, record));
    UncountedSales after = *counting;
    after.removeRecord(name);
    // Every file of the list it writes is read whole and may be written, or the record stays.
    std::optional<UncountedStore::Checked> checked;
    if (!(after == *counting)) {
        journal.uncountedChange = counting->changeTo(after);
        checked = list->check(*journal.uncountedChange, &why);
        if (!checked) return unreadList();
    }
    std::optional<QString> refusal = TotalsWriteCheck::refusal(journal);
    if (!refusal && checked) refusal = checked->tooLarge();
    if (refusal) return {Result::Refused, *refusal};

    const std::optional<QString> journalPath = journal.file();
    if (!journalPath) return {Result::Refused, SaleJournal::notWritten()};
    SaleJournal::step("journal");

    // Hidden, the record leaves the history at once; it goes once its lines have lasted.
    const QString hidden = SaleJournal::hiddenRecordPath(name);
    if (SafeFile::renameNoReplace(path, hidden) != SafeFile::NewFile::Written) {
        why = WithReason(
            QStringLiteral("its record could not be taken out of the folder \"%1\"").arg(folder),
            SafeFile::lastError());
        // A journal that cannot be cancelled removes the record at the next finish.
        if (!journal.cancel(*journalPath)) return {Result::Later, why};
        return {QFileInfo::exists(path) ? Result::Refused : Result::Removed, why};
    }
    SaleJournal::step("hide");

    bool wrote = false;
    if (checked && !UncountedStore::write(*checked, &wrote, &why)) {
        why = QStringLiteral("the list of the sales the totals count elsewhere: ") + why;
        // Nothing of the list written, the record goes back and nothing of the removal lasts;
        // a part written already is finished by the journal instead.
        if (!wrote && SafeFile::renameNoReplace(hidden, path) == SafeFile::NewFile::Written) {
            if (journal.cancel(*journalPath)) return {Result::Refused, why};
            // The record back in the history would be removed by the journal that stays.
            SafeFile::renameNoReplace(path, hidden);
        }
        return {Result::Later, why};
    }
    SaleJournal::step("uncounted");

    // One that cannot be removed now is removed at the next start, once no journal names it.
    SafeFile::remove(hidden);
    SaleJournal::step("record");
    journal.cancel(*journalPath);
    SaleJournal::step("done");
    return {};
}

SaleRemoval::Run SaleRemoval::removeAll(platform::Database* db, const QStringList& names,
                                        const Commit& commit) {
    Run run;
    for (const QString& name : names) {
        const Outcome outcome = remove(db, name, commit);
        switch (outcome.result) {
            case Result::Removed:
                run.removed << name;
                continue;
            case Result::Pending:
                run.pending << name;
                continue;
            case Result::Refused:
            case Result::Later:
                break;
        }
        run.stopped = name;
        run.stoppedBy = outcome;
        break;
    }
    return run;
}
