/*
 * Checks how CategoryEntry reads and writes a colon-separated category entry of name, fee and tax
 * rate. The fields are numbered from 1, and a missing or empty rate falls back to
 * Globals::taxRate. init sets that global before every test and cleanup calls Globals::ResetAll
 * after it. This keeps the value a test sets from reaching the next one.
 */
#include <QtTest>

#include "maintenance/CategoryEntry.h"
#include "store/Globals.h"

class CategoryEntryTest : public QObject {
    Q_OBJECT
private slots:
    // Every default-rate row below expects 0.0725, so this value must match the data, and it is
    // set again before each test function.
    void init() { Globals::taxRate = 0.0725; }
    void cleanup() { Globals::ResetAll(); }

    // Each row has an entry text and the name, fee and rate that should be read from it.
    void readsNameFeeAndRate_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("rate");
        QTest::newRow("first-start entry") << "None"
                                           << "None" << 0.0 << 0.0725;
        QTest::newRow("import entry") << "Tools:0:"
                                      << "Tools" << 0.0 << 0.0725;
        // An explicit 0 in the rate field is kept as no tax and does not fall back to the default.
        QTest::newRow("zero rate is no tax") << "Food:0:0"
                                             << "Food" << 0.0 << 0.0;
        QTest::newRow("fee and rate") << "Nuts:2.5:0.05"
                                      << "Nuts" << 2.5 << 0.05;
        // A rate field that is missing, as in "Nuts:2.5", reads like an empty one and gives the
        // default.
        QTest::newRow("fee only") << "Nuts:2.5"
                                  << "Nuts" << 2.5 << 0.0725;
        // A fee that is not a number reads as 0, while the empty rate after it still gives the
        // default.
        QTest::newRow("fee without a number") << "Nuts:abc:"
                                              << "Nuts" << 0.0 << 0.0725;
        QTest::newRow("extra fields ignored") << "Nuts:1:0.1:9:x"
                                              << "Nuts" << 1.0 << 0.1;
        // Unlike an empty rate, a rate that is present but not numeric reads as 0 and not as the
        // default.
        QTest::newRow("rate without a number is no tax") << "Nuts::x"
                                                         << "Nuts" << 0.0 << 0.0;
        QTest::newRow("empty entry") << ""
                                     << "" << 0.0 << 0.0725;
    }
    void readsNameFeeAndRate() {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(double, fee);
        QFETCH(double, rate);
        QCOMPARE(CategoryEntry::name(entry), name);
        QCOMPARE(CategoryEntry::fee(entry), fee);
        QCOMPARE(CategoryEntry::rate(entry), rate);
    }

    // The default is not cached: changing the global after init changes the result, and a second
    // argument replaces the global.
    void defaultRateIsReadAtEachCall() {
        Globals::taxRate = 0.08;
        QCOMPARE(CategoryEntry::rate("None"), 0.08);
        QCOMPARE(CategoryEntry::rate("None", 0.1), 0.1);
    }

    void composeAndFieldsRoundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("entry");
        QTest::newRow("all three") << "Nuts"
                                   << "2.5"
                                   << "0.05"
                                   << "Nuts:2.5:0.05";
        QTest::newRow("default rate") << "Tools"
                                      << "0"
                                      << ""
                                      << "Tools:0:";
        // Empty parts still get both colons, so the three fields keep their places when read back.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "::";
    }
    void composeAndFieldsRoundTrip() {
        QFETCH(QString, name);
        QFETCH(QString, fee);
        QFETCH(QString, rate);
        QFETCH(QString, entry);
        QCOMPARE(CategoryEntry::compose(name, fee, rate), entry);
        QCOMPARE(CategoryEntry::field(entry, 1), name);
        QCOMPARE(CategoryEntry::field(entry, 2), fee);
        QCOMPARE(CategoryEntry::field(entry, 3), rate);
    }

    // Field numbers start at 1, so 0 and negative numbers give an empty string. A number past the
    // last colon also gives an empty string, and field 4 of a four-part text is its last part.
    void fieldsOutsideTheTextAreEmpty() {
        QCOMPARE(CategoryEntry::field("None", 1), QString("None"));
        QCOMPARE(CategoryEntry::field("None", 2), QString());
        QCOMPARE(CategoryEntry::field("a:b", 3), QString());
        QCOMPARE(CategoryEntry::field("a:b", 0), QString());
        QCOMPARE(CategoryEntry::field("a:b", -1), QString());
        QCOMPARE(CategoryEntry::field("a:b:c:d", 4), QString("d"));
    }
};

QTEST_MAIN(CategoryEntryTest)
#include "CategoryEntryTest.moc"
