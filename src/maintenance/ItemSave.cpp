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

// One field of an item as the Edit Item window shows it, named as a question names it.
struct Field {
    QString name;
    std::function<QVariant(const ItemRecord&)> get;
    std::function<void(ItemRecord&, const QVariant&)> set;
};

Field detailsField(const QString& name, DetailsPart part) {
    return {name,
            [part](const ItemRecord& item) {
                return QVariant(ItemRecord::detailsPart(item.description, part));
            },
            [part](ItemRecord& item, const QVariant& value) {
                item.description =
                    ItemRecord::withDetailsPart(item.description, part, value.toString());
            }};
}

const QList<Field>& itemFields() {
    static const QList<Field> fields = {
        {QStringLiteral("name"), [](const ItemRecord& i) { return QVariant(i.name); },
         [](ItemRecord& i, const QVariant& v) { i.name = v.toString(); }},
        {QStringLiteral("product ID"), [](const ItemRecord& i) { return QVariant(i.id); },
         [](ItemRecord& i, const QVariant& v) { i.id = v.toString(); }},
        {QStringLiteral("category"), [](const ItemRecord& i) { return QVariant(i.category); },
         [](ItemRecord& i, const QVariant& v) { i.category = v.toString(); }},
        {QStringLiteral("retail price"), [](const ItemRecord& i) { return QVariant(i.price); },
         [](ItemRecord& i, const QVariant& v) { i.price = v.toDouble(); }},
        {QStringLiteral("stock"), [](const ItemRecord& i) { return QVariant(i.quantity); },
         [](ItemRecord& i, const QVariant& v) { i.quantity = v.toInt(); }},
        {QStringLiteral("picture"), [](const ItemRecord& i) { return QVariant(i.image); },
         [](ItemRecord& i, const QVariant& v) { i.image = v.toByteArray(); }},
        detailsField(QStringLiteral("information"), DetailsPart::Information),
        detailsField(QStringLiteral("wholesale price"), DetailsPart::WholesalePrice),
        detailsField(QStringLiteral("item cost"), DetailsPart::ItemCost),
        detailsField(QStringLiteral("unit sales"), DetailsPart::UnitSales),
    };
    return fields;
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
        tell(form.problemTold(problem));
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

ItemRecord ItemSave::merged(const ItemRecord& loaded, const ItemRecord& now,
                            const ItemRecord& typed, bool keepTyped, QStringList* clashes) {
    // The window shows the loaded row as texts; read back untouched, they are what it would
    // write, so a field counts as changed only where the typed form reads otherwise.
    const ItemRecord shown = ItemForm::fromRecord(loaded).toRecord();
    ItemRecord item = now;
    for (const Field& field : itemFields()) {
        const QVariant mine = field.get(typed);
        if (mine == field.get(shown)) continue;
        const QVariant stored = field.get(now);
        const bool clash = stored != field.get(loaded) && stored != mine;
        if (clash && clashes) clashes->append(field.name);
        if (!clash || keepTyped) field.set(item, mine);
    }
    return item;
}

ItemSave::Outcome ItemSave::saveEdit(platform::Database* db,
                                     const std::optional<platform::RecordSet>& row,
                                     const ItemForm& form, const Commit& commit) {
    if (!passesChecks(db, form)) return Outcome::Stay;
    if (!row) return Outcome::Done;

    Edit edit{ItemRecord::fromRecordSet(*row), form.toRecord()};
    // Asked before the write lock is taken, so other copies need not wait for the answer.
    ItemRecord now;
    if (holdsItem(*db, *row, &now) == true) {
        QStringList clashes;
        merged(edit.loaded, now, edit.typed, true, &clashes);
        if (!clashes.isEmpty())
            edit.keepTyped =
                Alerts::ask(QStringLiteral("While you were editing \"%1\", its %2 was changed and "
                                           "saved elsewhere too. Keep what you typed here, or "
                                           "what was saved there?")
                                .arg(edit.loaded.name, clashes.join(QStringLiteral(", "))),
                            {QStringLiteral("Keep Mine"), QStringLiteral("Keep Saved")}) == 0;
    }
    const bool sameCategory = SameCategoryName(row->stringValue(kCategory), form.category);
    const bool written = sameCategory ? editInPlace(*db, *row, edit) : move(*db, *row, edit);
    if (!written) return Outcome::Stay;
    return commit() ? Outcome::Done : Outcome::Stay;
}

std::optional<bool> ItemSave::holdsItem(platform::Database& db, const platform::RecordSet& row,
                                        ItemRecord* stored) {
    const std::optional<platform::RecordSet> current =
        ItemStore::selectByRowid(db, row.table(), row.rowid());
    if (!current) return std::nullopt;
    // The opening's own test: the row still bears the name the window was opened with.
    const bool holds = !current->eof() && current->stringValue(kName) == row.stringValue(kName);
    if (holds && stored) *stored = ItemRecord::fromRecordSet(*current);
    return holds;
}

bool ItemSave::editInPlace(platform::Database& db, platform::RecordSet row, const Edit& edit) {
    // The check and the write share one mark, which holds the write lock, so no other copy can
    // remove the item and give its rowid to a new one between the two.
    QString error;
    platform::Database::Mark mark(db, kEditMark);
    if (mark.taken()) {
        ItemRecord now;
        const std::optional<bool> holds = holdsItem(db, row, &now);
        if (holds == true) {
            // The picture column is written on every save, so Remove leaves the item without one.
            if (ItemStore::writeItem(row, edit.over(now)) && mark.release()) return true;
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

bool ItemSave::move(platform::Database& db, platform::RecordSet row, const Edit& edit) {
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
    ItemRecord now = edit.loaded;
    const std::optional<bool> holds = holdsItem(db, row, &now);
    const ItemRecord item = edit.over(now);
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
