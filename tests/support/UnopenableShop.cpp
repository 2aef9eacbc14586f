/*
 * Makes shops that SQLite cannot open by writing a generated shop and overwriting its start with
 * noise, and dumps a database's rows as comparable text lines. The noise comes from a fixed seed,
 * so every run damages the file the same way.
 */
#include "support/UnopenableShop.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include "platform/Database.h"
#include "support/ShopFile.h"

using platform::Database;

void overwriteWithNoise(const QString& path, qint64 offset, qint64 length) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QByteArray noise(length, 0);
    QRandomGenerator random(7);
    for (char& byte : noise) byte = char(random.bounded(256));
    QCOMPARE(file.write(noise), length);
}

void writeUnopenableShop(const QString& path) {
    ShopShape shape;
    shape.tables = 3;
    shape.rowsPerTable = 20;
    shape.bigTableRows = 120;
    shape.descriptionLength = 300;
    writeUnopenableShop(path, shape);
}

void writeUnopenableShop(const QString& path, const ShopShape& shape) {
    // Seed 5 fixes the shop's values, so dumps of salvaged rows compare the same across runs.
    makeShopFile(path, shape, 5);
    // The first 100 bytes are SQLite's database header, so only the header is spoilt and the pages
    // behind it stay as written.
    overwriteWithNoise(path, 0, 100);
}

QStringList storeDump(Database& db) {
    QStringList dump;
    QStringList tables = db.TableNames();
    tables.sort();
    for (const QString& table : tables) {
        const auto rows = db.SQLSelect("SELECT rowid, * FROM " + Database::QuoteIdentifier(table) +
                                       " ORDER BY rowid");
        // A table that will not select yields a single line naming it, and everything dumped so
        // far is dropped.
        if (!rows) return {table + " does not read"};
        for (platform::RecordSet row = *rows; !row.eof(); row.moveNext()) {
            QStringList values{table};
            for (int i = 0; i < row.columnCount(); ++i) {
                const QVariant value = row.field(i);
                values << (value.typeId() == QMetaType::QByteArray
                               ? QCryptographicHash::hash(value.toByteArray(),
                                                          QCryptographicHash::Sha256)
                                     .toHex()
                               : value.toString());
            }
            // Each line is the table name, then every column with the rowid first, joined by '|'.
            dump << values.join(u'|');
        }
    }
    return dump;
}
