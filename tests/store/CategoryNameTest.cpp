/*
 * Tests the store's category-name rules. ConvertCategoryName gives a name's table form, and
 * ConvertCategoryEntryName applies it to an entry's name part only. SameCategoryName and
 * CategoryNameKey decide when two names are one, and CategoryNameMatch picks a listed name for a
 * given one. Each check is data-driven: a _data slot adds columns and rows, and the slot of the
 * same name fetches and checks every row. The comparison check also asks a real database file for
 * its own verdict.
 */
#include <QtTest>

#include "platform/Database.h"
#include "store/CategoryName.h"
#include "store/CategoryNameMatch.h"
#include "support/TempAppFolder.h"

using platform::Database;

class CategoryNameTest : public QObject {
    Q_OBJECT
private slots:
    void convertsTheTwelveCharacters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        // Each of the twelve replaced characters appears once between letters, so the expected
        // table form is the same letters joined by underscores.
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
        // Colon, both quote marks and digits are outside the twelve and stay as they are.
        QTest::newRow("kept: colon quotes digits") << "A:1\"'9"
                                                   << "A:1\"'9";
        QTest::newRow("repeated") << "..--"
                                  << "____";
        // A letter beyond ASCII is kept; only the slash becomes an underscore.
        QTest::newRow("non-ASCII kept") << "Café/Bar"
                                        << "Café_Bar";
    }
    void convertsTheTwelveCharacters() {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QCOMPARE(ConvertCategoryName(name), table);
        // Converting the table form again must change nothing, so every expected value in the data
        // has to be a fixed point of the rule.
        QCOMPARE(ConvertCategoryName(table), table);
    }

    void entryRuleTouchesTheNameOnly_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("converted");
        QTest::newRow("name only") << "Nuts.Bolts"
                                   << "Nuts_Bolts";
        // Only the text before the first colon is converted, so the points in the later fields
        // survive.
        QTest::newRow("fee and rate keep their points") << "Nuts.Bolts:2.5:0.0725"
                                                        << "Nuts_Bolts:2.5:0.0725";
        QTest::newRow("negative fee") << "A-B:-1.5:"
                                      << "A_B:-1.5:";
        QTest::newRow("extra fields kept") << "x/y:1:0.1:z.w"
                                           << "x_y:1:0.1:z.w";
        // With nothing before the first colon there is nothing to convert, and the entry comes
        // back unchanged.
        QTest::newRow("empty name") << ":1.5:"
                                    << ":1.5:";
    }
    void entryRuleTouchesTheNameOnly() {
        QFETCH(QString, entry);
        QFETCH(QString, converted);
        QCOMPARE(ConvertCategoryEntryName(entry), converted);
    }

    // Names compare as the database compares table names: A-Z and a-z alike, every other
    // character exactly as it is.
    void namesCompareAsTheDatabaseComparesTableNames_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "Tools"
                               << "Tools" << true;
        QTest::newRow("ASCII letter case") << "Tools"
                                           << "tOOLS" << true;
        // Only A-Z and a-z fold, so an upper and lower O with diaeresis stay two names.
        QTest::newRow("letter case beyond ASCII") << "\u00d6l"
                                                  << "\u00f6l" << false;
        // The trailing l and L fold while the letter beyond ASCII matches exactly, so these are
        // one name.
        QTest::newRow("ASCII case beside a non-ASCII letter") << "\u00d6l"
                                                              << "\u00d6L" << true;
        QTest::newRow("German sharp s is not ss") << "Stra\u00dfe"
                                                  << "STRASSE" << false;
        QTest::newRow("Kelvin sign is not K") << "\u212a"
                                              << "k" << false;
        QTest::newRow("dotless i is not i") << "\u0131"
                                            << "I" << false;
        QTest::newRow("Greek final sigma") << "\u03c2"
                                           << "\u03c3" << false;
        // These pairs differ by the same bit as letter case in ASCII but are not letters, so they
        // must not fold.
        QTest::newRow("@ and [ are not letters") << "@["
                                                 << "`{" << false;
        QTest::newRow("blanks count") << "Tools"
                                      << "Tools " << false;
        // The byte-order mark is an ordinary character here and is not stripped.
        QTest::newRow("leading U+FEFF counts") << QStringLiteral("\ufeffTools") << "Tools" << false;
        QTest::newRow("blanks only") << "  "
                                     << "  " << true;
        QTest::newRow("empty") << ""
                               << "" << true;
    }
    void namesCompareAsTheDatabaseComparesTableNames() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(SameCategoryName(a, b), same);
        QCOMPARE(SameCategoryName(b, a), same);
        // Checking both orders and the keys shows that the relation is symmetric and that
        // CategoryNameKey agrees with it.
        QCOMPARE(CategoryNameKey(a) == CategoryNameKey(b), same);

        // The database's own verdict: a second table of a name it takes as the first is refused.
        TempAppFolder folder;
        // Each data row gets a fresh file, so a table left by an earlier row cannot refuse this
        // row's tables.
        Database db;
        QVERIFY(db.CreateDatabaseFile(folder.file("names.rsd")));
        QVERIFY(db.SQLExecute("CREATE TABLE " + Database::QuoteIdentifier(a) + "(x)"));
        // The second CREATE TABLE fails exactly when the database takes both names as one, which
        // must match the expected value.
        QCOMPARE(!db.SQLExecute("CREATE TABLE " + Database::QuoteIdentifier(b) + "(x)"), same);
    }

    // A name that is a listed name exactly is that one, whatever the list's order and whatever
    // other name differs from it only in blanks at its ends; only a name listed nowhere exactly
    // is taken by its form without those blanks.
    void anExactNameWinsOverOneThatDiffersInBlanks_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("found");  // its place in the list, -1 for none
        // The same three names appear in both orders, so the rows show that an exact match does
        // not depend on list order.
        const QStringList plainFirst{"None", "Tools", "Tools "};
        const QStringList blankFirst{"None", "Tools ", "Tools"};
        QTest::newRow("plain first, plain") << plainFirst << "Tools" << 1;
        QTest::newRow("plain first, with the blank") << plainFirst << "Tools " << 2;
        QTest::newRow("blank first, plain") << blankFirst << "Tools" << 2;
        QTest::newRow("blank first, with the blank") << blankFirst << "Tools " << 1;
        // "TOOLS " equals "Tools " under ASCII folding, which counts as exact, so place 1 is found
        // rather than "Tools".
        QTest::newRow("other case of A-Z is exact") << blankFirst << "TOOLS " << 1;
        // No listed name equals " Tools\t", so its form without end blanks, "Tools", is matched
        // exactly at place 2.
        QTest::newRow("other blanks: the one named so") << blankFirst << " Tools\t" << 2;
        QTest::newRow("two blanks: the one named so") << plainFirst << "Tools  " << 1;
        // Neither blanked name is an exact match, so the first whose form without end blanks fits
        // is taken.
        QTest::newRow("only blanked names: the first")
            << QStringList{"None", " Tools", "Tools "} << "Tools" << 1;
        QTest::newRow("only blanked names, other blanks")
            << QStringList{"None", "Tools ", " Tools"} << "Tools\u00a0" << 1;
        QTest::newRow("no such name") << plainFirst << "Tool" << -1;
        QTest::newRow("case beyond ASCII is another name")
            << QStringList{"\u00d6l "} << "\u00f6l" << -1;
        QTest::newRow("two names of one table: the first")
            << QStringList{"Tools", "TOOLS"} << "tools" << 0;
        QTest::newRow("blanks alone, exactly") << QStringList{"  ", "None"} << "  " << 0;
        // Both names are blanks alone, and without blanks they would be alike, yet only an exact
        // match counts here.
        QTest::newRow("blanks alone, other blanks") << QStringList{"  ", "None"} << " " << -1;
        QTest::newRow("empty") << QStringList{"  ", "None"} << "" << -1;
        QTest::newRow("empty list") << QStringList() << "Tools" << -1;
    }
    void anExactNameWinsOverOneThatDiffersInBlanks() {
        QFETCH(QStringList, listed);
        QFETCH(QString, name);
        QFETCH(int, found);
        // value_or(-1) turns "nothing found" into the -1 used by the found column.
        QCOMPARE(CategoryNameMatch(listed).find(name).value_or(-1), found);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CategoryNameTest)
#include "CategoryNameTest.moc"
