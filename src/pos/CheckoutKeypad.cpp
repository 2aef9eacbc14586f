#include "pos/CheckoutKeypad.h"

#include <QLocale>
#include <cmath>

#include "platform/KeyText.h"
#include "platform/Num.h"
#include "pos/CartTotals.h"
#include "pos/KeypadExpression.h"
#include "store/Globals.h"

namespace {

const QString kClear = QStringLiteral("C");
const QString kDelete = QStringLiteral("DEL");
const QString kEquals = QStringLiteral("=");
const QString kTimes = QStringLiteral("x");

bool isDigit(const QString& text) { return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9'; }

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A typed key as the keypad's buttons name it: a digit of any script is its ASCII digit and the
// locale's decimal sign (the numpad's decimal key types it) is the point.
QString plainKey(const QString& typed) {
    const QList<uint> characters = typed.toUcs4();
    if (characters.size() == 1 && QChar::isDigit(characters[0]))
        return QString(platform::AsciiDigit(characters[0]));
    if (typed == QLocale().decimalPoint()) return QStringLiteral(".");
    return typed;
}

// A typed key that groups thousands where the user's locale writes numbers ("." in German,
// "," in English), or that may group them or be the decimal sign ("." in French, "," in Swiss
// German): it goes into the number as typed, and the reader judges it there, refusing a number
// that reads two ways rather than taking the key for the decimal sign.
bool isGroupingKey(const QString& key) {
    if (key.isEmpty() || key.trimmed().isEmpty() || key == QLocale().decimalPoint()) return false;
    const QString thousand = u'1' + key + QStringLiteral("000");
    return platform::PlainTyped(thousand) == QStringLiteral("1000") ||
           platform::TypedTwoWays(thousand);
}

}  // namespace

const QStringList& CheckoutKeypad::captions() {
    static const QStringList shown{kClear,
                                   kDelete,
                                   kDivide,
                                   kTimes,
                                   QStringLiteral("7"),
                                   QStringLiteral("8"),
                                   QStringLiteral("9"),
                                   QStringLiteral("-"),
                                   QStringLiteral("4"),
                                   QStringLiteral("5"),
                                   QStringLiteral("1"),
                                   QStringLiteral("0"),
                                   QStringLiteral("6"),
                                   QStringLiteral("+"),
                                   QStringLiteral("2"),
                                   QStringLiteral("3"),
                                   kEquals,
                                   QStringLiteral(".")};
    return shown;
}

QStringList CheckoutKeypad::keyCaptions(const QString& typed, KeySource source) {
    if (isGroupingKey(typed)) return {};
    const QString key = plainKey(typed);
    if (key == QStringLiteral("/")) return {key, kDivide};
    if (key == QStringLiteral("*")) return {kTimes};
    if (isDigit(key) || key == QStringLiteral("+") || key == QStringLiteral("-") ||
        key == QStringLiteral("."))
        return {key};
    if (key == kEquals) return {kEquals};
    if (source == KeySource::InputField && platform::isReturnKey(key)) return {kEquals};
    if (same(key, kClear)) return {QStringLiteral("c")};
    if (key == kDivide) return {kDivide, QStringLiteral("/")};
    if (same(key, kTimes)) return {kTimes};
    if (key == QChar(8)) return {kDelete};
    return {};
}

QString CheckoutKeypad::findCaption(const QString& text) {
    for (const QString& shown : captions())
        if (same(shown, text)) return shown;
    return {};
}

CheckoutKeypad::CheckoutKeypad(const QString& amountToPay)
    : amountToPay(amountToPay),
      cashTender(Globals::getDollar(0)),
      changeDue(Globals::getDollar(0)) {}

void CheckoutKeypad::press(const QString& buttonCaption) {
    const QString last = input.right(1);
    const QString& key = buttonCaption;
    const bool lastIsOperator = !last.isEmpty() && !isDigit(last) && last != QStringLiteral("(") &&
                                last != QStringLiteral(")");
    // The point button writes the decimal sign as the locale writes it, so that a number the
    // user types with the locale's grouping reads as one.
    const QString decimal = QLocale().decimalPoint();
    if (key == QStringLiteral(".") && !input.endsWith(decimal)) {
        input += decimal;
    } else if (lastIsOperator && !same(key, kClear) && !same(key, kDelete) && key != kEquals &&
               !isDigit(key)) {
        // An operator or point right after an operator or point: refused, silently.
    } else if (key == kEquals) {
        calculate();
    } else if (same(key, kDelete)) {
        input.chop(1);
    } else if (key == kDivide || key == QStringLiteral("/")) {
        input += kDivide;
    } else if (same(key, kTimes)) {
        input += kTimes;
    } else if (same(key, kClear)) {
        input.clear();
    } else {
        input += key;
    }
    caption = kCalculate;
}

bool CheckoutKeypad::type(const QString& key, KeySource source) {
    if (isGroupingKey(key)) {
        // Only between digits, as in "1.000"; the input changed, so the next push evaluates.
        if (isDigit(input.right(1))) input += key;
        caption = kCalculate;
        return true;
    }
    bool pressed = false;
    for (const QString& wanted : keyCaptions(key, source)) {
        const QString found = findCaption(wanted);
        if (found.isEmpty()) continue;
        press(found);
        pressed = true;
    }
    if (source == KeySource::Window) typeParenthesis(key);
    return pressed;
}

void CheckoutKeypad::typeParenthesis(const QString& key) {
    const QString last = input.right(1);
    if (key == QStringLiteral("(") && !isDigit(last) && last != QStringLiteral(")"))
        input += key;
    else if (key == QStringLiteral(")") && isDigit(last))
        input += key;
}

bool CheckoutKeypad::calculate() {
    QString expression = input;
    expression.replace(kTimes, QStringLiteral("*")).replace(kDivide, QStringLiteral("/"));
    QString unreadNumber;
    const auto value = KeypadExpression::evaluate(expression, QLocale(), &unreadNumber);
    // The value as printed text and read back, as a script's print would hand it over.
    const double tendered = value ? platform::Val(platform::Str(*value)) : 0;
    const double change = tendered - Globals::roundUpCents(Globals::getAmount(amountToPay));
    // An amount no money text holds to the cent would be shown with other digits than the sale
    // records; such a result is refused like one that does not evaluate, and no tender shown
    // before is left standing beside the refused input.
    const QString twoWays = platform::TwoWaysNote(unreadNumber);
    if (!value && unreadNumber.isEmpty())
        refusal = kCannotCalculate;
    else if (!value && !twoWays.isEmpty())
        refusal = QStringLiteral("Problem: ") + twoWays;
    else if (!value)
        refusal = QStringLiteral("Problem: \"%1\" is not a number!").arg(unreadNumber);
    else if (!CartTotals::holdsExactly(tendered) || !CartTotals::holdsExactly(change))
        refusal = kTooLarge;
    else
        refusal.clear();
    if (!refusal.isEmpty()) {
        cashTender = Globals::getDollar(0);
        changeDue = Globals::getDollar(0);
        return false;
    }
    input = amountText(tendered);
    cashTender = Globals::getDollar(tendered);
    changeDue = Globals::getDollar(change);
    caption = kCheckout;
    return true;
}

CheckoutKeypad::Push CheckoutKeypad::push() {
    if (caption == kCalculate) {
        calculate();
        return Push::Calculated;
    }
    if (!calculate()) {
        caption = kCalculate;
        return Push::Refused;
    }
    return Globals::getAmount(changeDue) < 0 ? Push::StillNeeded : Push::Accepted;
}

QString CheckoutKeypad::shortfallMessage() const {
    return Globals::getDollar(-Globals::getAmount(changeDue)) + QStringLiteral(" still needed!");
}

void CheckoutKeypad::paymentChanged(const QString& newAmountToPay) {
    amountToPay = newAmountToPay;
    caption = kCalculate;
}

QString CheckoutKeypad::amountText(double value) {
    // Whole cents as the money texts round them (half away from zero after snapping a
    // millionth of a cent), so the input and Cash Tender never disagree.
    QString text;
    if (std::isfinite(value * 100 * 1e6)) {
        double cents = Globals::roundCents(value * 100);
        if (cents == 0) cents = 0;  // no "-0.00"
        text = QString::number(cents / 100, 'f', 2);
    } else {
        text = QString::number(value, 'f', 2);
    }
    if (text.startsWith(QStringLiteral("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("-0.")))
        text.remove(1, 1);
    // In the locale's decimal sign, so that digits typed after it extend the fraction:
    // "25,00" then "5" is 25.005 in German, where "25.005" would be 25005.
    return text.replace(u'.', QLocale().decimalPoint());
}
