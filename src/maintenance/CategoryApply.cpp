#include "maintenance/CategoryApply.h"

#include <utility>

#include "maintenance/CategoryEntry.h"
#include "maintenance/CategoryNameCheck.h"
#include "maintenance/ItemRecord.h"
#include "platform/Alerts.h"
#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/ItemDatabase.h"
#include "store/ItemStore.h"

using platform::Database;

namespace {

const QString kSavepoint = QStringLiteral("category_apply");

bool same(const QString& a, const QString& b) { return SameCategoryName(a, b); }

QString entryOf(const CategoryEditRow& row) {
    return CategoryEntry::compose(row.name, row.fee, row.rate);
}

// An entry of the name alone (the first-start "None") reads like one with empty fee and rate
// fields, so it is not rewritten while neither changes.
QString asThreeFields(const QString& entry) {
    return entry.contains(u':') ? entry : CategoryEntry::compose(entry, QString(), QString());
}

}  // namespace

CategoryApply::CategoryApply(Database& db, QList<CategoryEditRow> rows, QStringList namesAtOpen)
    : db_(db), rows_(std::move(rows)), namesAtOpen_(std::move(namesAtOpen)) {}

bool CategoryApply::run(const AskTarget& askTarget, const CommitChanges& commit) {
    error_.clear();
    answers_.clear();
    if (rows_.isEmpty()) return fail(QStringLiteral("Cannot delete the last category!"));
    if (!readStored()) return false;
    if (const QString refused = refusedName(); !refused.isEmpty()) return fail(refused);

    // The questions come first: while a dialog is up, other windows may read the database, and
    // they must find it as it was, not half changed.
    askQuestions(askTarget);

    // From here on nothing yields until the commit, so no timer or search runs in between.
    // The write lock is taken first and the list read again under it, so another running copy
    // cannot change it between the read and the writes.
    if (!db_.Savepoint(kSavepoint)) return failFromDatabase(QStringLiteral("start the change"));
    if (!readStored()) return false;
    if (const QString refused = refusedName(); !refused.isEmpty()) return fail(refused);
    made_ = QList<bool>(rows_.size(), false);
    if (!settleSavedCategories() || !settleRows()) return false;
    if (!db_.ReleaseSavepoint(kSavepoint)) return failFromDatabase(QStringLiteral("finish"));

    if (!(commit ? commit() : db_.Commit())) {
        db_.Rollback();
        error_ = QStringLiteral("The category changes could not be saved.");
        return false;
    }
    return true;
}

bool CategoryApply::readStored() {
    const auto list = ItemStore::categoryListRows(db_);
    if (!list) return failFromDatabase(QStringLiteral("read the category list"));
    stored_.clear();
    for (const ItemStore::CategoryListRow& row : *list)
        stored_.append({row.rowid, row.entry, CategoryEntry::name(row.entry)});
    return true;
}

// A name the dialogs would have refused can still arrive (a saved category added by another
// running copy since), so the rows are checked again before anything changes. Rows whose name
// is still their saved one are taken as they are.
QString CategoryApply::refusedName() const {
    auto changed = [this](int i) { return rows_[i].name != rows_[i].original; };
    for (int i = 0; i < rows_.size(); ++i) {
        if (!changed(i)) continue;
        const QString invalid = CategoryNameCheck::invalidName(rows_[i].name);
        if (!invalid.isEmpty()) return QStringLiteral("%1 (%2)").arg(invalid, rows_[i].name);
    }
    for (int i = 0; i < rows_.size(); ++i) {
        for (int j = i + 1; j < rows_.size(); ++j)
            if (same(rows_[i].name, rows_[j].name) && (changed(i) || changed(j)))
                return QStringLiteral("%1 (%2)").arg(CategoryNameCheck::kExists, rows_[i].name);
        for (const Stored& saved : stored_)
            if (same(saved.name, rows_[i].name) && !same(saved.name, rows_[i].original))
                return QStringLiteral("%1 (%2)").arg(CategoryNameCheck::kExists, rows_[i].name);
    }
    return QString();
}

void CategoryApply::askQuestions(const AskTarget& askTarget) {
    for (const Stored& saved : stored_) {
        if (rowOf(saved.name) >= 0 || !openedWith(saved.name)) continue;
        if (answerFor(saved.name) || !db_.TableExists(saved.name)) continue;
        const std::optional<qint64> count = ItemStore::itemCount(db_, saved.name);
        // A table that cannot be read is met again under the lock, where it fails the change.
        if (!count || *count == 0) continue;
        std::optional<int> target = askTarget ? askTarget(saved.name, rows_) : std::nullopt;
        const bool valid = target && *target >= 0 && *target < rows_.size();
        answers_.append({saved.name, valid ? *target : -1});
    }
}

// Each saved category the manager was opened with and no row carries any more: an empty one
// goes, one with items goes once they have moved, one the user keeps stays.
bool CategoryApply::settleSavedCategories() {
    for (int k = 0; k < stored_.size(); ++k) {
        const Stored& saved = stored_[k];
        const int row = rowOfEntry(k);
        if (row >= 0) {
            // Renamed: the entry goes now; its items follow when the row is stored.
            if (!same(rows_[row].name, saved.name) && !deleteEntry(saved)) return false;
            continue;
        }
        if (!openedWith(saved.name)) continue;
        // A second entry of a name whose table another row still carries: only the entry goes,
        // the table and its items stay with that row.
        if (rowOf(saved.name) >= 0) {
            if (!deleteEntry(saved)) return false;
            continue;
        }
        if (!db_.TableExists(saved.name)) {
            if (!deleteEntry(saved)) return false;
            continue;
        }
        const std::optional<qint64> count = ItemStore::itemCount(db_, saved.name);
        if (!count) return failFromDatabase(QStringLiteral("read ") + saved.name);
        if (*count == 0) {
            if (!deleteEntry(saved) || !dropTable(saved.name)) return false;
            continue;
        }
        // Items that arrived after the question was asked (or with no question) stay where
        // they are: nothing is moved without the user's word.
        const int target = answerFor(saved.name).value_or(-1);
        if (target < 0) continue;
        if (!ensureRowStored(target) || !moveItems(saved.name, rows_[target].name) ||
            !deleteEntry(saved))
            return false;
    }
    return true;
}

bool CategoryApply::settleRows() {
    for (int i = 0; i < rows_.size(); ++i) {
        const CategoryEditRow& row = rows_[i];
        if (keepsSavedCategory(i)) {
            // Found by its place in the list, so a name that reads as a pattern reaches only its
            // own entry; a new case of the letters A-Z only rewrites the entry, keeping the table.
            const Stored& saved = stored_[entryOfRow(i)];
            const QString entry = entryOf(row);
            if (asThreeFields(saved.entry) != entry && !rewriteEntry(saved, entry)) return false;
            if (!ensureTable(row.name)) return false;
            continue;
        }
        if (!ensureRowStored(i)) return false;
        QString source;
        if (renamesSavedCategory(i)) {
            source = row.original;
        } else if (!row.original.isEmpty() && !same(row.original, row.name) &&
                   !isStored(row.original)) {
            // The saved category went while the manager was open (another running copy), but
            // its table may still hold items: they follow the row, unless another row claims
            // that table by name.
            bool claimed = false;
            for (const CategoryEditRow& other : rows_) claimed |= same(other.name, row.original);
            if (!claimed) source = row.original;
        }
        if (!source.isEmpty() && db_.TableExists(source) && !moveItems(source, row.name))
            return false;
    }
    return true;
}

int CategoryApply::rowOf(const QString& savedName) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (!rows_[i].original.isEmpty() && same(rows_[i].original, savedName)) return i;
    return -1;
}

bool CategoryApply::isStored(const QString& name) const { return storedEntry(name) != nullptr; }

const CategoryApply::Stored* CategoryApply::storedEntry(const QString& name) const {
    for (const Stored& saved : stored_)
        if (same(saved.name, name)) return &saved;
    return nullptr;
}

bool CategoryApply::openedWith(const QString& name) const {
    for (const QString& opened : namesAtOpen_)
        if (same(opened, name)) return true;
    return false;
}

// A store may hold two entries of one name (an older conversion joined two categories' tables
// but kept both entries); the manager then shows two rows of it. The n-th row read from a name
// belongs to the n-th entry of that name, so each keeps its own entry and neither is added
// again.
int CategoryApply::entryOfRow(int row) const {
    const QString& original = rows_[row].original;
    if (original.isEmpty()) return -1;
    int before = 0;
    for (int i = 0; i < row; ++i) before += same(rows_[i].original, original) ? 1 : 0;
    for (int k = 0; k < stored_.size(); ++k)
        if (same(stored_[k].name, original) && before-- == 0) return k;
    return -1;
}

int CategoryApply::rowOfEntry(int entry) const {
    const QString& name = stored_[entry].name;
    int before = 0;
    for (int k = 0; k < entry; ++k) before += same(stored_[k].name, name) ? 1 : 0;
    for (int i = 0; i < rows_.size(); ++i)
        if (!rows_[i].original.isEmpty() && same(rows_[i].original, name) && before-- == 0)
            return i;
    return -1;
}

bool CategoryApply::keepsSavedCategory(int row) const {
    return entryOfRow(row) >= 0 && same(rows_[row].name, rows_[row].original);
}

bool CategoryApply::renamesSavedCategory(int row) const {
    return entryOfRow(row) >= 0 && !same(rows_[row].name, rows_[row].original);
}

std::optional<int> CategoryApply::answerFor(const QString& category) const {
    for (const auto& [name, target] : answers_)
        if (same(name, category)) return target;
    return std::nullopt;
}

bool CategoryApply::ensureTable(const QString& table) {
    if (db_.TableExists(table)) return true;
    return ItemStore::createCategoryTable(db_, table, ItemStore::ColumnOrder::B) ||
           failFromDatabase(QStringLiteral("create the table ") + table);
}

// The row's category exists from here on: a saved one that stays already does; any other gets
// its entry at the end of the list and its table, once per run.
bool CategoryApply::ensureRowStored(int row) {
    if (keepsSavedCategory(row)) return ensureTable(rows_[row].name);
    if (made_[row]) return true;
    if (!insertEntry(entryOf(rows_[row])) || !ensureTable(rows_[row].name)) return false;
    made_[row] = true;
    return true;
}

bool CategoryApply::insertEntry(const QString& entry) {
    return ItemStore::addCategoryEntry(db_, entry) ||
           failFromDatabase(QStringLiteral("add ") + entry);
}

bool CategoryApply::deleteEntry(const Stored& saved) {
    return ItemStore::removeCategoryEntry(db_, saved.rowid) ||
           failFromDatabase(QStringLiteral("remove ") + saved.entry);
}

bool CategoryApply::rewriteEntry(const Stored& saved, const QString& entry) {
    return ItemStore::rewriteCategoryEntry(db_, saved.rowid, entry) ||
           failFromDatabase(QStringLiteral("change ") + saved.entry);
}

bool CategoryApply::dropTable(const QString& table) {
    return ItemStore::dropCategoryTable(db_, table) ||
           failFromDatabase(QStringLiteral("remove the table ") + table);
}

// Copies every item of `from` into `to` (Searchterms recomputed, ID in upper case, Category the
// new name, the picture as it is) and drops `from` only once the target holds them all.
bool CategoryApply::moveItems(const QString& from, const QString& to) {
    const std::optional<qint64> before = ItemStore::itemCount(db_, to);
    if (!before) return failFromDatabase(QStringLiteral("read ") + to);
    auto items = ItemStore::allItems(db_, from);
    if (!items) return failFromDatabase(QStringLiteral("read ") + from);
    const auto category = [&to](const QString&) { return to; };
    for (; !items->eof(); items->moveNext())
        if (!ItemStore::insertFields(db_, to, ItemRecord::copyFields(*items, category)))
            return failFromDatabase(QStringLiteral("move the items of ") + from);
    const std::optional<qint64> after = ItemStore::itemCount(db_, to);
    if (!after || *after - *before != items->recordCount())
        return fail(QStringLiteral("Not every item of %1 reached %2.").arg(from, to));
    return dropTable(from);
}

bool CategoryApply::fail(const QString& reason) {
    error_ = reason;
    db_.Rollback();
    platform::Alerts::beep();
    platform::Alerts::message(
        QStringLiteral("The category changes were not saved; nothing was changed.\n\n") + reason);
    return false;
}

bool CategoryApply::failFromDatabase(const QString& step) {
    return fail(QStringLiteral("Could not %1: %2").arg(step, db_.ErrorMessage()));
}
