#include "store/Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QVarLengthArray>
#include <cmath>

#include "platform/AppFolder.h"
#include "platform/Num.h"
#include "store/ItemStore.h"

namespace {

constexpr QChar kReturn(13);

// One letter per decimal digit 0 to 9 for receipt identifiers; "I" and "O" are left out so that
// a printed identifier is never read back as a digit.
constexpr char kDigitLetters[] = "ABCDEFGHJK";

// Amounts are typed in decimal but held in binary: 2.675 * 100 is 267.49999999999997. Snapping
// to a millionth of a cent first gives the cents the user meant before any rounding.
double snapCents(double cents) {
    const double millionths = cents * 1e6;
    return std::isfinite(millionths) ? std::round(millionths) / 1e6 : cents;
}

double snappedCents(double amount) { return snapCents(amount * 100); }

// Digits grouped in threes from the right with ","; an amount with more than the pattern's twelve
// places keeps the same grouping rather than losing digits.
QString grouped(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::span<const QString> Globals::categoryEntries() {
    const std::span<const QString> all(categories);
    return all.empty() ? all : all.subspan(1);
}

void Globals::SetDefaults(const QSize& mainScreen) {
    Currency = QStringLiteral("$");
    taxRate = 0.0725;
    ShowLast = 50;
    limitResults = 100;
    limitMonth = 12;

    for (const char* name : {"Cash", "Check", "Visa", "Mastercard", "American Express", "Optima",
                             "Discover", "Others"})
        paymenttypes.append(QString::fromLatin1(name) + QChar(0) + QStringLiteral("0"));

    for (int i = 1; i <= 6; ++i) PrintInventoryColumns[i] = true;

    rTextSize = 10;
    rTextFont = QStringLiteral("Geneva");

    BackUpTime = 240.0;
    DoBackUp = true;
    Cartvisible = true;

    cartWidth = 306;
    cartHeight = 311;
    cartX = mainScreen.width() - (cartWidth + 8);
    cartY = mainScreen.height() - (cartHeight + 8);
}

void Globals::ResetAll() {
    thedatabase.reset();
    categories = QStringList{QString()};
    paymenttypes = QStringList{QString()};
    PrintInventoryColumns = QList<bool>(7, false);
    Currency.clear();
    taxRate = 0;
    limitResults = 0;
    useWholeSale = false;
    useAutoCheckout = false;
    useInvoice = false;
    printreceipt = false;
    rTextFont.clear();
    rTextSize = 0;
    CompanyName.clear();
    CompanyAddress.clear();
    logoPic = QImage();
    setupstring.clear();
    ReceiptSetup.clear();
    invoiceSetup.clear();
    thePassword.clear();
    DoBackUp = false;
    BackUpTime = 0;
    databaseBackupFile.clear();
    databasechanged_bak = false;
    copying = false;
    Cartvisible = false;
    cartX = 0;
    cartY = 0;
    cartWidth = 0;
    cartHeight = 0;
    shopcartList = 0;
    ShowLast = 0;
    showtoday = false;
    limitMonth = 0;
    vSaleType = 0;
    settingsUnreadable.clear();
    settingsKeptTold = false;
    settingsNotSaved.reset();
    ItemStore::setLastUpdate(0);
}

QString Globals::GetDataFolder() {
    const QString folder = platform::AppFolder::filePath(QStringLiteral("Data Folder"));
    // A folder that cannot be made only leaves the logo missing; callers find that out themselves.
    if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
    return folder;
}

QString Globals::LogoFilePath() { return QDir(GetDataFolder()).filePath(QStringLiteral("logo")); }

QString Globals::getDollar(double amount) {
    // No text stands for an amount that is no number: "$.00" would pass for a real zero, and
    // the digits of "inf" read back as 0.
    if (!std::isfinite(amount)) return QString();
    char text[kMoneyDigitsRoom];
    const int at = moneyDigits(amount, text);
    if (at < 0) {
        // From 2^52 up a double holds whole numbers only, every one of them exactly.
        const QString sign = amount < 0 ? QStringLiteral("-") : QString();
        return Currency + sign + grouped(QString::number(std::abs(amount), 'f', 0)) +
               QStringLiteral(".00");
    }
    QString money;
    money.reserve(Currency.size() + kMoneyDigitsRoom - at);
    money.append(Currency);
    money.append(QLatin1String(text + at, kMoneyDigitsRoom - at));
    return money;
}

int Globals::moneyDigits(double amount, char (&text)[kMoneyDigitsRoom]) {
    constexpr double kWholeOnly = 4503599627370496.0;
    if (!(std::abs(amount) < kWholeOnly)) return -1;
    // The whole part and the fraction are each exact; only the fraction is scaled to cents, so
    // no digit of a large amount is lost to the scaling or the snap.
    const double whole = std::trunc(amount);
    const qint64 cents = static_cast<qint64>(whole) * 100 +
                         static_cast<qint64>(std::round(snapCents((amount - whole) * 100)));
    // Filled from the right: cents, point, grouped whole part, sign.
    auto left = cents < 0 ? -cents : cents;
    int at = kMoneyDigitsRoom;
    text[--at] = char('0' + left % 10);
    left /= 10;
    text[--at] = char('0' + left % 10);
    left /= 10;
    text[--at] = '.';
    for (int placed = 0; left > 0; ++placed, left /= 10) {
        if (placed > 0 && placed % 3 == 0) text[--at] = ',';
        text[--at] = char('0' + left % 10);
    }
    // An amount that rounds to no cents carries no minus sign: "-.00" would only puzzle.
    if (cents < 0) text[--at] = '-';
    return at;
}

double Globals::getAmount(const QString& text) {
    // The text without the currency symbol wherever it stands and without grouping commas, in
    // one pass over it: a list sorted by price reads every row's amount.
    QVarLengthArray<char16_t, 64> number;
    const QStringView all(text);
    for (qsizetype i = 0; i < all.size();) {
        if (!Currency.isEmpty() && all.sliced(i).startsWith(Currency)) {
            i += Currency.size();
            continue;
        }
        if (all[i] != u',') number.append(all[i].unicode());
        ++i;
    }
    QStringView kept(number.constData(), number.size());
    return platform::Val(kept.trimmed());
}

QString Globals::returnKey() { return QString(kReturn); }

QString Globals::GetField(const QString& text, const QString& delimiter, int n) {
    // An empty text counts as one empty line, so the result always has a line per input line.
    const QStringList lines = text.split(kReturn);
    QString result;
    for (const QString& line : lines) {
        const QStringList fields = delimiter.isEmpty() ? QStringList{line} : line.split(delimiter);
        if (n >= 1 && n <= fields.size()) result += fields[n - 1];
        result += kReturn;
    }
    return result;
}

QString Globals::cReplaceAll(const QString& text, const QString& find, const QString& replacement) {
    // An empty marker occurs nowhere; every text here is Unicode, so there is no encoding to carry.
    if (find.isEmpty()) return text;
    return text.split(find).join(replacement);
}

QString Globals::nthfieldQuotes(const QString& line, QChar delimiter, int n) {
    // Positions count from 1, as the field rules are stated.
    const int length = static_cast<int>(line.size());
    int fieldStart = 1;
    int fieldEnd = length;
    int closedFields = 0;
    bool insideQuotes = false;
    for (int i = 1; i <= length; ++i) {
        const QChar c = line[i - 1];
        if (!insideQuotes && c == delimiter) {
            ++closedFields;
            if (closedFields == n) {
                fieldEnd = i - 1;
                break;
            }
            fieldStart = i + 1;
        } else if (!insideQuotes && c == '"') {
            insideQuotes = true;
            ++fieldStart;
        } else if (insideQuotes && c == '"') {
            insideQuotes = false;
            if (closedFields + 1 == n) {
                fieldEnd = i - 1;
                break;
            }
        }
    }
    return line.mid(fieldStart - 1, std::max(0, fieldEnd - fieldStart + 1));
}

QString Globals::convertToLetters(const QString& text) {
    // Each decimal digit by its value, whatever its script: a locale that writes its dates in
    // its own digits still gives a receipt its identifier.
    QString letters;
    for (const uint c : text.toUcs4())
        if (QChar::isDigit(c)) letters += QChar::fromLatin1(kDigitLetters[QChar::digitValue(c)]);
    return letters;
}

double Globals::roundUpCents(double amount) { return std::ceil(snappedCents(amount)) / 100; }

double Globals::roundCents(double cents) { return std::round(snapCents(cents)); }
