/*
 * Checks the fixed table of file types: all() lists six types in a set order, find() looks one up
 * by exact name and yields a pointer or null, and nameFilter() turns a name into a file-dialog
 * filter string. Data-driven slots pair each name with the extensions, codes or filter it must
 * carry.
 */
#include <QtTest>

#include "store/FileTypes.h"

class FileTypesTest : public QObject {
    Q_OBJECT
private slots:
    void declaresSixDistinctTypesInOrder() {
        QStringList names;
        for (const FileTypes::Type& type : FileTypes::all()) names << type.name;
        QCOMPARE(names, (QStringList{"special/any", "pref", "salefile", "database", "CSV",
                                     FileTypes::kItemDatabaseName}));
        // Turning the names into a set drops duplicates, so a size of six proves no two types
        // share a name.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 6);
        // find() gives null for a name not in the table rather than a near match.
        QVERIFY(!FileTypes::find("SpecialAny"));
    }

    void typesCarryTheirCodes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("macType");
        QTest::addColumn<QString>("macCreator");
        QTest::newRow("any") << "special/any"
                             << ".bin;.*"
                             << "????"
                             << "????";
        QTest::newRow("settings") << "pref"
                                  << ".pref"
                                  << "PREF"
                                  << "QRVL";
        QTest::newRow("sale") << "salefile"
                              << ".sale"
                              << "SALE"
                              << "QRVL";
        QTest::newRow("csv") << "CSV"
                             << ".csv"
                             << "TEXT"
                             << "XCEL";
    }
    void typesCarryTheirCodes() {
        QFETCH(QString, name);
        const FileTypes::Type* type = FileTypes::find(name);
        // Stops here on an unknown name, since the checks below dereference the pointer.
        QVERIFY(type);
        QTEST(type->extensions, "extensions");
        QTEST(type->macType, "macType");
        QTEST(type->macCreator, "macCreator");
    }

    void bothDatabaseTypesShareOneCreator() {
        QCOMPARE(FileTypes::pDatabase().macCreator, FileTypes::pItemDatabase().macCreator);
        // Only the length of each type code is checked, not its value.
        QCOMPARE(FileTypes::pDatabase().macType.size(), 4);
        QCOMPARE(FileTypes::pItemDatabase().macType.size(), 4);
        QCOMPARE(FileTypes::pItemDatabase().extensions, QString(".rsd"));
    }

    void nameFilterForDialogs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::newRow("csv") << "CSV"
                             << "CSV (*.csv)";
        // The any-file type gets the catch-all filter instead of one built from its ".bin;.*"
        // extensions.
        QTest::newRow("any file") << "special/any"
                                  << "All Files (*)";
        QTest::newRow("item database") << FileTypes::kItemDatabaseName << "SQLiteDatabase (*.rsd)";
        QTest::newRow("old database") << "database"
                                      << "database (*.db)";
        // A name that is not declared gives an empty filter, and so does one that differs only in
        // case.
        QTest::newRow("undeclared name") << "SpecialAny"
                                         << "";
        QTest::newRow("names are case-sensitive") << "csv"
                                                  << "";
    }
    void nameFilterForDialogs() {
        QFETCH(QString, name);
        QTEST(FileTypes::nameFilter(name), "filter");
    }
};

QTEST_MAIN(FileTypesTest)
#include "FileTypesTest.moc"
