#include "maintenance/ItemSave.h"

#include "platform/Alerts.h"
#include "platform/Database.h"
#include "shell/Globals.h"

using platform::Alerts;

namespace {

const QString kCategory = QStringLiteral("Category");
const QString kImage = QStringLiteral("Image");
const QString kMoveMark = QStringLiteral("item move");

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
    if (!ItemRecord::insert(*db, form.category, form.toRecord())) {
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
    const bool sameCategory =
        row->stringValue(kCategory).compare(form.category, Qt::CaseInsensitive) == 0;
    const bool written = sameCategory ? editInPlace(*db, *row, item) : move(*db, *row, item);
    if (!written) return Outcome::Stay;
    return commit() ? Outcome::Done : Outcome::Stay;
}

bool ItemSave::editInPlace(platform::Database& db, platform::RecordSet row,
                           const ItemRecord& item) {
    for (const auto& [column, value] : item.fields()) row.setField(column, value);
    // The picture column is written on every save, so Remove leaves the item without one.
    if (item.image.isEmpty()) row.setField(kImage, QVariant());
    if (row.update()) return true;
    tell(QStringLiteral("The item could not be saved: %1").arg(db.ErrorMessage()));
    return false;
}

bool ItemSave::move(platform::Database& db, platform::RecordSet row, const ItemRecord& item) {
    const QString from = row.table();
    const bool wasPending = db.inTransaction();
    // The new row goes in first and the old one goes only after it, under one mark, so the item
    // is never lost: either both happen or neither does.
    if (!db.Savepoint(kMoveMark)) {
        tell(QStringLiteral("The item could not be moved: %1").arg(db.ErrorMessage()));
        return false;
    }
    if (ItemRecord::insert(db, item.category, item) && row.deleteRecord() &&
        db.ReleaseSavepoint(kMoveMark))
        return true;

    const QString error = db.ErrorMessage();
    db.RollbackToSavepoint(kMoveMark);
    // The mark opened the transaction: ending it gives the write lock back to other copies
    // while the window waits for the owner.
    if (!wasPending) db.Rollback();
    tell(QStringLiteral("The item could not be moved to \"%1\", so it stays in \"%2\": %3")
             .arg(item.category, from, error));
    return false;
}
