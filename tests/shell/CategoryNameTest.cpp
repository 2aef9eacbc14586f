/*
 * Table-driven checks of two category name conversions. ConvertCategoryName turns each of twelve
 * punctuation characters into an underscore and keeps everything else. ConvertCategoryEntryName
 * applies the same change only to the name before the first colon of a colon-separated entry.
 */
#include <QtTest>

#include "shell/CategoryName.h"

class CategoryNameTest : public QObject {
    Q_OBJECT
private slots:
    void convertsTheTwelveCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::newRow("every replaced character") << "a/b*c&d\\e?f^g-h+i%j,k#l.m"
                                                  << "a_b_c_d_e_f_g_h_i_j_k_l_m";
        QTest::newRow("blank kept") << "Nuts Bolts"
                                    << "Nuts Bolts";
        QTest::newRow("plain name") << "None"
                                    << "None";
        QTest::newRow("already converted") << "Nuts_Bolts"
                                           << "Nuts_Bolts";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("point") << "Nuts.Bolts"
                               << "Nuts_Bolts";
        // Colons, both quote marks and digits pass through unchanged.
        QTest::newRow("kept: colon quotes digits") << "A:1\"'9"
                                                   << "A:1\"'9";
        QTest::newRow("repeated") << "..--"
                                  << "____";
        // Non-ASCII letters are kept; only the slash changes.
        QTest::newRow("non-ASCII kept") << "Café/Bar"
                                        << "Café_Bar";
    }
    void convertsTheTwelveCharacters() {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QCOMPARE(ConvertCategoryName(name), table);
        // Converting the result again must change nothing, so a name that has already been
        // converted stays as it is.
        QCOMPARE(ConvertCategoryName(table), table);
    }

    void entryRuleTouchesTheNameOnly_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("converted");
        QTest::newRow("name only") << "Nuts.Bolts"
                                   << "Nuts_Bolts";
        // Only the part before the first colon is converted; points and minus signs in the later
        // fields stay.
        QTest::newRow("fee and rate keep their points") << "Nuts.Bolts:2.5:0.0725"
                                                        << "Nuts_Bolts:2.5:0.0725";
        QTest::newRow("negative fee") << "A-B:-1.5:"
                                      << "A_B:-1.5:";
        QTest::newRow("extra fields kept") << "x/y:1:0.1:z.w"
                                           << "x_y:1:0.1:z.w";
        // With an empty name there is nothing to convert, and the entry comes back unchanged.
        QTest::newRow("empty name") << ":1.5:"
                                    << ":1.5:";
    }
    void entryRuleTouchesTheNameOnly() {
        QFETCH(QString, entry);
        QFETCH(QString, converted);
        QCOMPARE(ConvertCategoryEntryName(entry), converted);
    }
};

QTEST_MAIN(CategoryNameTest)
#include "CategoryNameTest.moc"
