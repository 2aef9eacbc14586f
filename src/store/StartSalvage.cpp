#include "store/StartSalvage.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "platform/SafeFile.h"
#include "store/ItemSchema.h"
#include "store/PendingSalvage.h"

using platform::SafeFile;
using Outcome = StartSalvage::Outcome;
using Result = StartSalvage::Result;

namespace {

// A store of no item and no category list that read (a file cut off while it was being made,
// say) is no salvage: the shop starts afresh with its first category, as a new store does. A
// list that read keeps the categories' fees and tax rates.
bool foundAnything(const DatabaseRebuild::Report& report) {
    const bool items = std::any_of(report.fromPages.begin(), report.fromPages.end(),
                                   [](const auto& table) { return table.second > 0; });
    return items || report.apartRows > 0 || report.listEntriesFromFile > 0;
}

Result failed(Outcome outcome, const QString& why, Result result = {}) {
    result.outcome = outcome;
    result.why = why;
    return result;
}

// Gives the checked fresh store the live name, never over a file there.
Result putInPlace(const QString& fresh, Result result) {
    const QString live = ItemSchema::livePath();
    switch (SafeFile::renameNoReplace(fresh, live)) {
        case SafeFile::NewFile::Written:
            PendingSalvage::clear();
            result.outcome = Outcome::Salvaged;
            return result;
        case SafeFile::NewFile::Taken:
            ItemSchema::removeDatabaseFile(fresh);
            return failed(Outcome::WriteFailed,
                          QStringLiteral("another file took the name \"%1\" meanwhile")
                              .arg(QDir::toNativeSeparators(live)),
                          result);
        case SafeFile::NewFile::Failed:
            break;
    }
    const QString why = SafeFile::lastError();
    const bool full = SafeFile::lastErrorWasDiskFull();
    ItemSchema::removeDatabaseFile(fresh);
    return failed(full ? Outcome::DiskFull : Outcome::WriteFailed,
                  QStringLiteral("the system said \"%1\"").arg(why), result);
}

}  // namespace

Result StartSalvage::run(const QString& kept) {
    const QString fresh = ItemSchema::salvagePath();
    // What a salvage cut short left is no one's: the file set aside still holds every item.
    if (!ItemSchema::removeDatabaseFile(fresh))
        return failed(Outcome::WriteFailed,
                      QStringLiteral("\"%1\", left by an earlier start, could not be removed")
                          .arg(QDir::toNativeSeparators(fresh)));
    Result result;
    switch (DatabaseRebuild::salvageFile(kept, fresh, &result.report)) {
        case DatabaseRebuild::Outcome::Rebuilt:
            if (foundAnything(result.report)) return putInPlace(fresh, result);
            if (!ItemSchema::removeDatabaseFile(fresh))
                return failed(Outcome::WriteFailed,
                              QStringLiteral("\"%1\" could not be removed")
                                  .arg(QDir::toNativeSeparators(fresh)),
                              result);
            result.outcome = Outcome::FoundNothing;
            return result;
        case DatabaseRebuild::Outcome::ReadFailed:
            // No page of the file reads as a database's.
            result.outcome = Outcome::FoundNothing;
            return result;
        case DatabaseRebuild::Outcome::ReadError:
            return failed(Outcome::ReadError, result.report.readError, result);
        case DatabaseRebuild::Outcome::DiskFull:
            return failed(Outcome::DiskFull, QString(), result);
        default:
            return failed(Outcome::WriteFailed, QString(), result);
    }
}

QString StartSalvage::failureMessage(const Result& result, const QString& kept) {
    const QString file = QDir::toNativeSeparators(kept);
    const QString leftAsItIs = QStringLiteral(
        " The damaged file was left as it is, and nothing was made in its place: quit, ");
    switch (result.outcome) {
        case Outcome::ReadError:
            return QStringLiteral(
                       "The items could not be read from the damaged file \"%1\", because the "
                       "system failed to read or write a file: the system said \"%2\".")
                       .arg(file, result.why) +
                   leftAsItIs + QStringLiteral("and start again.");
        case Outcome::DiskFull:
            // The fresh store holds no more than the pages of the damaged file give.
            return QStringLiteral(
                       "The items could not be read from the damaged file \"%1\", because the "
                       "disk is full: the fresh database they are read into needs about %2 free "
                       "in the program's folder.")
                       .arg(file, QLocale::c().formattedDataSize(
                                      std::max<qint64>(QFileInfo(kept).size(), 1), 1,
                                      QLocale::DataSizeTraditionalFormat)) +
                   leftAsItIs + QStringLiteral("make room on the disk, and start again.");
        default:
            return QStringLiteral(
                       "The items could not be read from the damaged file \"%1\", because the "
                       "fresh database they were read into could not be made whole%2.")
                       .arg(file,
                            result.why.isEmpty() ? QString() : QStringLiteral(": ") + result.why) +
                   leftAsItIs + QStringLiteral("and start again.");
    }
}
