/*
 * Tests the settings checks with table-driven Qt tests: each data function lists inputs with the
 * expected verdict, and the matching test function fetches one row and calls one static checker.
 * SettingsCheck::check takes the whole settings form at once and returns the refused Field with a
 * message. printSizeRefusal and backupTargetRefused each judge a single value. PaymentTypeEntry
 * checks payment names and converts between stored name-NUL-fee entries and the rows a list shows.
 * init resets the default locale before every row, so grouping commas and decimal points parse the
 * same way on any machine.
 */
#include <QDir>
#include <QtTest>

#include "settings/PaymentTypeEntry.h"
#include "settings/SettingsCheck.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/SettingsFile.h"
#include "support/TempAppFolder.h"

using Field = SettingsCheck::Field;

class SettingsCheckTest : public QObject {
    Q_OBJECT
private slots:
    // Numbers are read through the default locale, so without this a row such as "1,000" or "7.25"
    // would read differently on a machine that writes a decimal comma.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each row changes one value from an otherwise accepted form, and the test fixes the limit at
    // "100". The expected verdict is therefore either no refusal or the one field that value
    // belongs to.
    void settingsValuesAreCheckedBeforeTheyAreStored_data() {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("taxRate");
        QTest::addColumn<bool>("backups");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("refused");  // the Field refused

        // The column holds ints, so Field values go in cast; Field::None means the whole form is
        // accepted.
        const int none = int(Field::None);
        QTest::newRow("defaults") << "$"
                                  << "7.25" << true << "240" << none;
        QTest::newRow("rate with a percent sign") << "$"
                                                  << "8%" << true << "240" << none;
        QTest::newRow("rate of zero") << "$"
                                      << "0" << true << "240" << none;
        // Leading blanks and a missing digit before the point still leave a number, 0.5, to read.
        QTest::newRow("rate after blanks, point first") << "$"
                                                        << "  .5" << true << "240" << none;
        // A rate needs at least one digit: a word, an empty text, a lone point and a lone sign are
        // each refused.
        QTest::newRow("rate as a word") << "$"
                                        << "eight" << true << "240" << int(Field::TaxRate);
        QTest::newRow("rate empty") << "$"
                                    << "" << true << "240" << int(Field::TaxRate);
        QTest::newRow("rate a lone point") << "$"
                                           << "." << true << "240" << int(Field::TaxRate);
        QTest::newRow("rate a lone sign") << "$"
                                          << "-" << true << "240" << int(Field::TaxRate);
        // Letters, spaces and even an empty symbol pass; the symbol rows are refused only for
        // digits, a lone minus, or the point and comma.
        QTest::newRow("empty symbol") << ""
                                      << "7" << true << "240" << none;
        QTest::newRow("symbol with letters") << "EUR "
                                             << "7" << true << "240" << none;
        QTest::newRow("symbol holding a digit") << "1$"
                                                << "7" << true << "240" << int(Field::Currency);
        // A digit of another script counts as a digit too, so the refusal is not limited to 0 to
        // 9.
        QTest::newRow("symbol holding an Arabic-Indic digit")
            << "\u0661$"
            << "7" << true << "240" << int(Field::Currency);
        QTest::newRow("symbol of digits") << "12"
                                          << "7" << true << "240" << int(Field::Currency);
        QTest::newRow("symbol of a minus") << "-"
                                           << "7" << true << "240" << int(Field::Currency);
        QTest::newRow("symbol of , and .") << ".,"
                                           << "7" << true << "240" << int(Field::Currency);
        QTest::newRow("interval zero") << "$"
                                       << "7" << true << "0" << int(Field::BackUpTime);
        QTest::newRow("interval negative") << "$"
                                           << "7" << true << "-5" << int(Field::BackUpTime);
        QTest::newRow("interval a word") << "$"
                                         << "7" << true << "soon" << int(Field::BackUpTime);
        // 0.0004 seconds is 0.4 ms, which rounds to no timer interval at all.
        QTest::newRow("interval under a millisecond")
            << "$"
            << "7" << true << "0.0004" << int(Field::BackUpTime);
        // Together with the next row this sets the accepted floor at one second: 0.5 is refused
        // and 1 passes.
        QTest::newRow("interval under a second") << "$"
                                                 << "7" << true << "0.5" << int(Field::BackUpTime);
        QTest::newRow("interval of a second") << "$"
                                              << "7" << true << "1" << none;
        QTest::newRow("interval a word while backups are off")
            << "$"
            << "7" << false << "soon" << int(Field::BackUpTime);
        // 2147483.647 s is 2147483647 ms, the largest signed 32-bit value; 2147484 s in the next
        // row is 2147484000 ms and is refused.
        QTest::newRow("interval at the timer's longest") << "$"
                                                         << "7" << true << "2147483.647" << none;
        QTest::newRow("interval past 32 bits of milliseconds")
            << "$"
            << "7" << true << "2147484" << int(Field::BackUpTime);
        QTest::newRow("interval huge") << "$"
                                       << "7" << true << "1e300" << int(Field::BackUpTime);
        QTest::newRow("interval ignored while backups are off") << "$"
                                                                << "7" << false << "0" << none;
        // 1000 is accepted and -1000.5 refused, so the rate is bounded at about a thousand percent
        // either way; the window test also refuses 1001.
        QTest::newRow("rate at the largest tax") << "$"
                                                 << "1000" << true << "240" << none;
        QTest::newRow("rate below the smallest tax")
            << "$"
            << "-1000.5" << true << "240" << int(Field::TaxRate);
        // 1e400 is beyond the range of a double, so the text cannot be read as a finite number and
        // is refused with either sign.
        QTest::newRow("rate past the largest number")
            << "$"
            << "1e400" << true << "240" << int(Field::TaxRate);
        QTest::newRow("rate past the largest number, negative")
            << "$"
            << "-1e400" << true << "240" << int(Field::TaxRate);
        QTest::newRow("interval past the largest number")
            << "$"
            << "7" << true << "1e400" << int(Field::BackUpTime);
    }
    void settingsValuesAreCheckedBeforeTheyAreStored() {
        QFETCH(QString, currency);
        QFETCH(QString, taxRate);
        QFETCH(bool, backups);
        QFETCH(QString, interval);
        QFETCH(int, refused);
        // The form goes in as currency, tax rate, backups flag, interval, then limit.
        const SettingsCheck::Refusal refusal =
            SettingsCheck::check({currency, taxRate, backups, interval, "100"});
        QCOMPARE(int(refusal.field), refused);
        // A message comes with every refusal and never with an accepted form.
        QCOMPARE(refusal.message.isEmpty(), refused == int(Field::None));
    }

    // "1,000" reads as 1000 through US grouping and "10.0" has no fraction, so both pass. "2.7" is
    // refused for its fraction, and 3000000000 is refused for lying above 2147483647.
    void limitMustBeAWholeNumber_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<bool>("refused");
        QTest::newRow("100") << "100" << false;
        QTest::newRow("grouped") << "1,000" << false;
        QTest::newRow("fraction") << "2.7" << true;
        QTest::newRow("no fraction after the point") << "10.0" << false;
        QTest::newRow("word") << "many" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("beyond 32 bits") << "3000000000" << true;
    }
    void limitMustBeAWholeNumber() {
        QFETCH(QString, limit);
        QFETCH(bool, refused);
        const SettingsCheck::Refusal refusal = SettingsCheck::check({"$", "7", true, "240", limit});
        // Only the limit varies here, so the one refusal that can show up is LimitResults.
        QCOMPARE(refusal.field, refused ? Field::LimitResults : Field::None);
    }

    // A fraction is dropped rather than refused: "10.7" and "1000.5" pass. "0.5" is refused
    // because nothing whole remains above zero, and 1001 is past the largest size. Unlike the tax
    // rate with "8%", trailing text such as "pt" is refused.
    void printSizeMustBeWholePointsAboveZero_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("12") << "12" << false;
        QTest::newRow("12pt") << "12pt" << true;
        QTest::newRow("grouped") << "1,000" << false;
        QTest::newRow("fraction above one") << "10.7" << false;
        QTest::newRow("word") << "abc" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("negative") << "-3" << true;
        QTest::newRow("fraction below one") << "0.5" << true;
        QTest::newRow("the largest size") << "1000" << false;
        QTest::newRow("the largest with a fraction") << "1000.5" << false;
        QTest::newRow("past the largest size") << "1001" << true;
        QTest::newRow("past the largest number") << "1e400" << true;
    }
    void printSizeMustBeWholePointsAboveZero() {
        QFETCH(QString, size);
        QFETCH(bool, refused);
        // printSizeRefusal returns an empty text for an accepted size and a message otherwise.
        QCOMPARE(!SettingsCheck::printSizeRefusal(size).isEmpty(), refused);
    }

    // Names are joined to a fresh application folder. The refused ones are files the program
    // itself writes there, including the live database reached through "..", so the target is
    // compared by where it resolves rather than by its spelling.
    void backupMayNotReplaceAFileOfOurs_data() {
        QTest::addColumn<QString>("name");  // relative to the application folder
        QTest::addColumn<bool>("refused");
        QTest::newRow("the live database") << "ItemsDatabase.rsd" << true;
        QTest::newRow("the settings file") << QString(SettingsFile::kFileName) << true;
        QTest::newRow("the stamp file") << "<stamp>" << true;
        QTest::newRow("a temporary copy's name") << "Backups/temp.rsd" << true;
        QTest::newRow("the live database by another way") << "Backups/../ItemsDatabase.rsd" << true;
        QTest::newRow("the default backup") << "ItemsDatabase_bak.rsd" << false;
        QTest::newRow("a file elsewhere") << "Backups/Shop.rsd" << false;
    }
    void backupMayNotReplaceAFileOfOurs() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        // Creating Backups makes the ".." row pass through a folder that exists, so the path leads
        // back to the live database.
        TempAppFolder folder;
        QVERIFY(QDir(folder.path()).mkpath("Backups"));
        // The stamp row takes its path from DatabaseStamp itself instead of joining a name to the
        // folder.
        const QString path =
            name == "<stamp>" ? DatabaseStamp::path() : folder.path() + QChar('/') + name;
        QCOMPARE(SettingsCheck::backupTargetRefused(path), refused);
    }

    // Stored entries hold the name and the fee around a NUL, so a NUL in a name would move that
    // split. CR, LF and "::" are refused as well, while a single colon or a blank passes. Only the
    // empty name reports Empty.
    void paymentNamesThatWouldSplitARecordAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault");
        using F = PaymentTypeEntry::NameFault;
        QTest::newRow("plain") << "Gift card" << int(F::None);
        QTest::newRow("single colon") << "Card: Visa" << int(F::None);
        QTest::newRow("blank") << " " << int(F::None);
        QTest::newRow("empty") << "" << int(F::Empty);
        QTest::newRow("CR") << "Gift\rcard" << int(F::Forbidden);
        QTest::newRow("LF") << "Gift\ncard" << int(F::Forbidden);
        QTest::newRow("NUL") << QString("Gift") + QChar(0) + "5" << int(F::Forbidden);
        QTest::newRow("double colon") << "Card::Visa" << int(F::Forbidden);
    }
    void paymentNamesThatWouldSplitARecordAreRefused() {
        QFETCH(QString, name);
        QFETCH(int, fault);
        QCOMPARE(int(PaymentTypeEntry::checkName(name)), fault);
    }

    // The entry list starts with an empty entry: rows skips it and entries puts it back. Each row
    // holds the name, the fee with "%", and the bare fee. An entry with no NUL, such as "Bare",
    // gets an empty fee that shows as "%", and going back writes the NUL even for that empty fee.
    void paymentRowsAndEntriesConvert() {
        const QString nul(QChar(0));
        // A stored name with "::" still loads; an entry without a fee shows an empty fee.
        const QStringList stored{QString(), "Cash" + nul + "0", "Old::Card" + nul + "2.5", "Bare"};
        const QList<QStringList> rows = PaymentTypeEntry::rows(stored);
        QCOMPARE(rows, (QList<QStringList>{
                           {"Cash", "0%", "0"}, {"Old::Card", "2.5%", "2.5"}, {"Bare", "%", ""}}));
        QCOMPARE(
            PaymentTypeEntry::entries(rows),
            (QStringList{QString(), "Cash" + nul + "0", "Old::Card" + nul + "2.5", "Bare" + nul}));
        // Every "%" goes, not only the last.
        QCOMPARE(PaymentTypeEntry::entries({{"Gift card", "5%%"}, {"Gift card", "abc%"}}),
                 (QStringList{QString(), "Gift card" + nul + "5", "Gift card" + nul + "abc"}));
        // Even with no rows, the leading empty entry is still written.
        QCOMPARE(PaymentTypeEntry::entries({}), QStringList{QString()});
    }

    // The kept text is the number read from the start of what was typed: "3%" keeps 3 and "7.50"
    // loses its trailing zero, while no number at all keeps "0".
    void editedFeeBecomesANumberText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("word") << "abc"
                              << "0";
        QTest::newRow("trailing zero") << "7.50"
                                       << "7.5";
        QTest::newRow("negative") << "-2"
                                  << "-2";
        QTest::newRow("percent sign") << "3%"
                                      << "3";
    }
    void editedFeeBecomesANumberText() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(PaymentTypeEntry::editedFee(typed), kept);
    }
};

QTEST_GUILESS_MAIN(SettingsCheckTest)
#include "SettingsCheckTest.moc"
