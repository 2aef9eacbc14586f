#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <span>

namespace platform {
class Database;
}

// The inventory as comma-separated text: a heading line, then one line per item with nine
// fields (name, category, information, stock, unit sales, retail, wholesale and cost as money,
// product ID), encoded as CsvText writes them, every line ended by CR, in UTF-8. Reading it back
// is InventoryImport's.
class InventoryCsv {
public:
    static const QStringList& header();

    // The nine fields of one item, from its columns and its details text. The category is
    // written up to its first comma; `table` stands in for one that is then empty.
    static QStringList itemFields(const QString& name, const QString& category,
                                  const QString& table, const QString& details,
                                  const QString& stock, double price, const QString& id);
    // The nine fields of one row of the main window's result list (its cells in ResultRow
    // order) whose item sells at `retailPrice`; the list may show the wholesale price, but the
    // file keeps the retail one, so that an import gives the item back as it was. `table` stands
    // in for a row whose category cell is empty.
    static QStringList listRowFields(const QStringList& cells, double retailPrice,
                                     const QString& table);

    // The file: the heading and the items' lines.
    static QByteArray file(const QList<QStringList>& items);

    // The file of every named item of the categories (entries as Globals::categories holds
    // them, in their order; rows in their table's order). A category whose table cannot be read
    // is passed over and named in `unread`; a table named twice is written once.
    static QByteArray exportAll(platform::Database& db, std::span<const QString> categories,
                                QStringList* unread = nullptr);

    // Why a file may not be replaced by an export ("" when it may): it is one of the files the
    // program keeps its inventory and settings in, or this user may not write it or its folder
    // (told with the system's reason).
    static QString refusedTarget(const QString& path);
    // Writes the file safely (the old one stays whole when anything fails); "" when written,
    // else the message for the user.
    static QString write(const QString& path, const QByteArray& bytes);

private:
    static bool appendTable(QString& text, platform::Database& db, const QString& table);
};
