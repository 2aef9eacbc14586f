#include "maintenance/ItemSave.h"

#include "platform/Alerts.h"
#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/Globals.h"
#include "store/ItemStore.h"

using platform::Alerts;

namespace {

const QString kName = QStringLiteral("Name");
const QString kCategory = QStringLiteral("Category");
const QString kEditMark = QStringLiteral("item edit");
const QString kMoveMark = QStringLiteral("item move");
const QString kGone = QStringLiteral("The row no longer exists.");

void tell(const QString& text) {
    Alerts::beep();
    Alerts::message(text);
}

}  // namespace

bool ItemSave::passesChecks(platform::Database* db, const ItemForm& form) {
    if (!Globals::AskPassword()) return false;
    const ItemForm::Problem problem = form.problem();
    if (problem == ItemForm::Problem::EmptyName) {
        Alerts::beep();
        return false;
    }
    if (problem != ItemForm::Problem::None) {
        tell(ItemForm::problemText(problem));
        return false;
    }
    if (!db || !db->isConnected()) {
        tell(QStringLiteral("The item database is not open, so the item cannot be saved."));
        return false;
    }
    return true;
}

ItemSave::Outcome ItemSave::saveNew(platform::Database* db, const ItemForm& form,
                                    const Commit& commit) {
    if (!passesChecks(db, form)) return Outcome::Stay;
    // The picture goes in the same row, so it can reach no other item of the same name.
    if (!ItemStore::insertItem(*db, form.category, form.toRecord())) {
        tell(QStringLiteral("The item could not be saved: %1").arg(db->ErrorMessage()));
        return Outcome::Stay;
    }
    return commit() ? Outcome::Done : Outcome::Stay;
}

ItemSave::Outcome ItemSave::saveEdit(platform::Database* db,
                                     const std::optional<platform::RecordSet>& row,
                                     const ItemForm& form, const Commit& commit) {
    if (!passesChecks(db, form)) return Outcome::Stay;
    if (!row) return Outcome::Done;

    const ItemRecord item = form.toRecord();
    const bool sameCategory = SameCategoryName(row->stringValue(kCategory), form.category);
    const bool written = sameCategory ? editInPlace(*db, *row, item) : move(*db, *row, item);
    if (!written) return Outcome::Stay;
    return commit() ? Outcome::Done : Outcome::Stay;
}

std::optional<bool> ItemSave::holdsItem(platform::Database& db, const platform::RecordSet& row) {
    const std::optional<platform::RecordSet> stored =
        ItemStore::selectByRowid(db, row.table(), row.rowid());
    if (!stored) return std::nullopt;
    // The opening's own test: the row still bears the name the window was opened with.
    return !stored->eof() && stored->stringValue(kName) == row.stringValue(kName);
}

bool ItemSave::editInPlace(platform::Database& db, platform::RecordSet row,
                           const ItemRecord& item) {
    // The check and the write share one mark, which holds the write lock, so no other copy can
    // remove the item and give its rowid to a new one between the two.
    QString error;
    platform::Database::Mark mark(db, kEditMark);
    if (mark.taken()) {
        const std::optional<bool> holds = holdsItem(db, row);
        if (holds == true) {
            // The picture column is written on every save, so Remove leaves the item without one.
            if (ItemStore::writeItem(row, item) && mark.release()) return true;
        }
        error = holds == false ? kGone : db.ErrorMessage();
        // Nothing is kept, and the lock goes back to other copies while the window waits.
        mark.undo();
    } else {
        error = db.ErrorMessage();
    }
    tell(QStringLiteral("The item could not be saved: %1").arg(error));
    return false;
}

bool ItemSave::move(platform::Database& db, platform::RecordSet row, const ItemRecord& item) {
    const QString from = row.table();
    // The new row goes in first and the old one goes only after it, under one mark, so the item
    // is never lost: either both happen or neither does.
    platform::Database::Mark mark(db, kMoveMark);
    if (!mark.taken()) {
        tell(QStringLiteral("The item could not be moved: %1").arg(db.ErrorMessage()));
        return false;
    }
    // An item another copy removed is gone already, and the new row is all that is left of it;
    // a new item that took the freed rowid meanwhile stays as it is.
    const std::optional<bool> holds = holdsItem(db, row);
    if (holds && ItemStore::insertItem(db, item.category, item) &&
        (!*holds || row.deleteRecord()) && mark.release())
        return true;

    const QString error = db.ErrorMessage();
    // Nothing is kept, and the lock goes back to other copies while the window waits.
    mark.undo();
    tell(QStringLiteral("The item could not be moved to \"%1\", so it stays in \"%2\": %3")
             .arg(item.category, from, error));
    return false;
}
