#include <QRandomGenerator>
#include <QtTest>

#include "exchange/InventoryImport.h"
#include "exchange/PlainAmount.h"

namespace {

using Convention = InventoryImport::Convention;
using Reading = InventoryImport::Amount::Reading;

// Symbols the settings take (no digit, not made of "-", "," and "." alone), those that start
// with a sign, a parenthesis, a blank or a language's separator among them.
const QStringList kCurrencies{"$",      "",       "€",      "Rs.", "kr.", "S/.",    "CHF", "US$",
                              "(",      ")",      "'",      "’",   "-$",  "+",      "$-",  "(€",
                              "'$",     ",$",     ".$",     "$.",  " ",   "\u00A0", "e",   "\u066B",
                              "\u066C", "\u202F", "\u200B", "%",   "$ ",  " $"};

const QList<QLocale> kLocales{
    QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
    QLocale(QLocale::German, QLocale::Switzerland),   QLocale(QLocale::French, QLocale::France),
    QLocale(QLocale::English, QLocale::India),        QLocale(QLocale::Arabic, QLocale::Egypt)};

const QList<Convention> kConventions{Convention::Unknown, Convention::Point, Convention::Comma};

// Whatever the quick reading gives for `field`, the full reader gives too: the same amount in
// a file of each convention, and the same convention shown. "" when it does, else what differs;
// `given` counts the quick readings.
QString differs(const PlainAmount& plain, const QString& field, const QString& currency,
                const QLocale& locale, int& given) {
    const QString where =
        QStringLiteral("\"%1\" under \"%2\" in %3: ").arg(field, currency, locale.name());
    for (const Convention convention : kConventions) {
        const std::optional<double> quick = plain.read(field, convention);
        if (!quick) continue;
        ++given;
        const InventoryImport::Amount full =
            InventoryImport::readAmount(field, currency, convention, locale);
        if (full.reading != Reading::Read || full.value != *quick)
            return where + QStringLiteral("read %1 quickly, not as the full reader does")
                               .arg(*quick, 0, 'g', 17);
    }
    if (const std::optional<Convention> shown = plain.shows(field)) {
        ++given;
        if (InventoryImport::readAmount(field, currency, Convention::Point, locale).shows != *shown)
            return where + QStringLiteral("shows another convention quickly");
    }
    return QString();
}

// An amount as a file may write it, near the export's money most of the time: a sign or
// parentheses, the symbol before or after, grouped or not, and a few decimals; now and then
// characters strung together at random.
class RandomAmounts {
public:
    explicit RandomAmounts(quint32 seed) : random_(seed) {}

    QString next(const QString& currency) {
        if (bounded(4) == 0) return soup(currency);
        QString digits = QString::number(random_.bounded(quint64(1) << bounded(1, 50)));
        if (bounded(6) == 0) digits.prepend(QString(bounded(1, 4), u'0'));
        QString number;
        const bool grouped = bounded(2) == 0;
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (grouped && i > 0 && (digits.size() - i) % 3 == 0) number += u',';
            number += digits[i];
        }
        static const QStringList decimals{"", ".5", ".50", ".05", ".505", ".", "00"};
        number += decimals[bounded(decimals.size())];
        switch (bounded(4)) {
            case 0:
                number = currency + number;
                break;
            case 1:
                number += currency;
                break;
            default:
                break;
        }
        switch (bounded(8)) {
            case 0:
                return u'-' + number;
            case 1:
                return u'(' + number + u')';
            case 2:
                return u' ' + number + u' ';
            default:
                return number;
        }
    }

private:
    int bounded(int below) { return int(random_.bounded(below)); }
    int bounded(int from, int below) { return int(random_.bounded(from, below)); }

    QString soup(const QString& currency) {
        static const QStringList pieces{"0", "7", "12", "123", "1234", ",", ".",      "'", "(",
                                        ")", "-", "+",  " ",   "$",    "€", "\u00A0", "’", "e"};
        QString text;
        for (int i = bounded(1, 7); i > 0; --i)
            text += bounded(5) == 0 ? currency : pieces[bounded(pieces.size())];
        return text;
    }

    QRandomGenerator random_;
};

}  // namespace

class PlainAmountTest : public QObject {
    Q_OBJECT
private slots:
    // The export's money and the forms next to it, under every symbol the settings take and in
    // languages of other separators: the quick reading is the full reader's or none.
    void readsAsTheFullReaderUnderEverySymbol() {
        const QStringList forms{"0",
                                "12",
                                "007",
                                "12.50",
                                "0.05",
                                "1234.50",
                                "1,234.50",
                                "0,123.45",
                                "000,123.45",
                                "1,234,567.89",
                                "1,234",
                                "12,50",
                                "1.000",
                                "1,234.5",
                                "12.5",
                                "12.505",
                                "1,23.50",
                                "1234,567.50",
                                "1,,234.50",
                                " 12.50 ",
                                "-12.50",
                                "(12.50)",
                                "(12.50",
                                "12.50)",
                                "1.234,50",
                                "'12.50",
                                "’12.50",
                                "12'345.50",
                                "+12.50",
                                "1 234.50",
                                "12.50.",
                                ".50",
                                "1,234.",
                                "1e5",
                                "12.50e",
                                "99999999999999999999",
                                "123456789012345678901234.50"};
        for (const QLocale& locale : kLocales)
            for (const QString& currency : kCurrencies) {
                const PlainAmount plain(currency);
                for (const QString& form : forms)
                    for (const QString& field :
                         {form, currency + form, form + currency, currency + currency + form,
                          u'(' + currency + form, u'-' + currency + form, u' ' + currency + form}) {
                        int given = 0;
                        const QString difference = differs(plain, field, currency, locale, given);
                        QVERIFY2(difference.isEmpty(), qPrintable(difference));
                    }
            }
    }

    // A symbol that begins with a sign, a parenthesis or a separator is the program's own before
    // it is that sign: its money comes back as the export wrote it, quickly or whole alike, and a
    // sign after it still counts.
    void theOwnSymbolIsTakenBeforeASign_data() {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("amount");
        QTest::newRow("(") << "("
                           << "(1,234.50" << 1234.5;
        QTest::newRow("( and 5") << "("
                                 << "(5" << 5.0;
        QTest::newRow("( negative") << "("
                                    << "(-0.25" << -0.25;
        QTest::newRow("-$") << "-$"
                            << "-$1,234.50" << 1234.5;
        QTest::newRow("-$ negative") << "-$"
                                     << "-$-13.00" << -13.0;
        QTest::newRow("'") << "'"
                           << "'12.50" << 12.5;
        QTest::newRow("$ is no sign") << "$"
                                      << "-$12.50" << -12.5;
        QTest::newRow("( closed elsewhere") << "$"
                                            << "($12.50)" << -12.5;
        QTest::newRow("( closed after it") << "("
                                           << "(1.00)" << -1.0;
    }
    void theOwnSymbolIsTakenBeforeASign() {
        QFETCH(QString, currency);
        QFETCH(QString, field);
        QFETCH(double, amount);
        for (const QLocale& locale : kLocales) {
            const InventoryImport::Amount full =
                InventoryImport::readAmount(field, currency, Convention::Point, locale);
            QCOMPARE(full.reading, Reading::Read);
            QCOMPARE(full.value, amount);
            const std::optional<double> quick =
                PlainAmount(currency).read(field, Convention::Point);
            if (quick) QCOMPARE(*quick, amount);
        }
    }

    // The quick reading is taken where it may be: the export's money under the usual symbols,
    // and digits alone under any.
    void theExportsMoneyIsReadQuickly() {
        for (const QString& currency : QStringList{"$", "€", "Rs.", "kr.", "S/.", "US$", ""}) {
            const PlainAmount plain(currency);
            QCOMPARE(plain.read(currency + "1,234.50", Convention::Point),
                     std::optional<double>(1234.5));
            QCOMPARE(plain.shows(currency + "1,234.50"), std::optional(Convention::Point));
        }
        for (const QString& currency : kCurrencies)
            QCOMPARE(PlainAmount(currency).read(u"42", Convention::Comma),
                     std::optional<double>(42));
    }

    // Amounts made at random, seeded, under every symbol and in every language: wherever the
    // quick reading gives an amount or a convention, it is the full reader's.
    void randomAmountsReadAsTheFullReaderReadsThem() {
        RandomAmounts amounts(79);
        int given = 0;
        int fields = 0;
        for (const QLocale& locale : kLocales)
            for (const QString& currency : kCurrencies) {
                const PlainAmount plain(currency);
                for (int i = 0; i < 400; ++i, ++fields) {
                    const QString difference =
                        differs(plain, amounts.next(currency), currency, locale, given);
                    QVERIFY2(difference.isEmpty(), qPrintable(difference));
                }
            }
        // Most of the money made is of the quick forms, so the comparison is not an empty one.
        QVERIFY2(given > fields / 4, qPrintable(QString::number(given)));
    }
};

QTEST_GUILESS_MAIN(PlainAmountTest)
#include "PlainAmountTest.moc"
