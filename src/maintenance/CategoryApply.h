#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Database;
}

// One row of the category manager's list: what the category is to be, and which saved
// category it came from.
struct CategoryEditRow {
    QString name;      // as it will be stored, after the category-name rule
    QString fee;       // the fee text
    QString rate;      // the tax rate as a fraction, "" for the default rate
    QString original;  // the saved name the row was read from, "" for a row added since
};

// Brings the saved categories in line with the manager's rows: removed categories go (their
// items moved where the user says, or the category kept when the user says no), renamed ones
// carry their items into a table of the new name, new ones get an entry and a table, and
// changed fees and rates are rewritten in place.
//
// Every question is asked before anything changes; then the whole change runs as one
// transaction in which every statement is checked, a table is dropped only after each of its
// items has reached its new table, and any failure rolls everything back and says so. Saved
// categories the manager was not opened with (another running copy added them since) are
// left alone.
class CategoryApply {
public:
    // Asked for each removed category that still holds items, in list order: the index of the
    // row its items go to, or none to keep the category with its items.
    using AskTarget = std::function<std::optional<int>(const QString& category,
                                                       const QList<CategoryEditRow>& rows)>;
    // Makes the pending change permanent; false when it could not (it tells the user itself).
    // Without one the database's own commit is used.
    using CommitChanges = std::function<bool()>;

    // namesAtOpen: the names of the saved categories the rows were filled from.
    CategoryApply(platform::Database& db, QList<CategoryEditRow> rows, QStringList namesAtOpen);

    // True once the change is committed. False when a name is refused, the database fails or
    // the commit fails: the change is then rolled back, and nothing is left half done.
    bool run(const AskTarget& askTarget, const CommitChanges& commit);

    // Why the last run failed; "" after a success.
    QString errorMessage() const { return error_; }

private:
    struct Stored {
        qint64 rowid = 0;
        QString entry;
        QString name;
    };

    bool readStored();
    QString refusedName() const;
    void askQuestions(const AskTarget& askTarget);
    bool settleSavedCategories();
    bool settleRows();

    int rowOf(const QString& savedName) const;
    bool isStored(const QString& name) const;
    const Stored* storedEntry(const QString& name) const;
    bool openedWith(const QString& name) const;
    int entryOfRow(int row) const;
    int rowOfEntry(int entry) const;
    bool keepsSavedCategory(int row) const;
    bool renamesSavedCategory(int row) const;
    std::optional<int> answerFor(const QString& category) const;

    bool ensureTable(const QString& table);
    bool ensureRowStored(int row);
    bool insertEntry(const QString& entry);
    bool deleteEntry(const Stored& saved);
    bool rewriteEntry(const Stored& saved, const QString& entry);
    bool dropTable(const QString& table);
    bool moveItems(const QString& from, const QString& to);

    bool fail(const QString& reason);
    bool failFromDatabase(const QString& step);

    platform::Database& db_;
    QList<CategoryEditRow> rows_;
    QStringList namesAtOpen_;
    QList<Stored> stored_;
    // The answer for each removed category that was asked about: a row index, or -1 to keep it.
    QList<QPair<QString, int>> answers_;
    // Rows whose entry and table this run has made already.
    QList<bool> made_;
    QString error_;
};
