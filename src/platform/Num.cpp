#include "platform/Num.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace platform {

QString Str(long long value) { return QString::number(value); }

namespace {

// Whether a number that no double holds is too large rather than too small, from the power of
// ten of its first significant digit. Only numbers beyond 1e308 or below 1e-323 get here, so the
// sign of that power decides.
bool beyondLargest(const std::string& number) {
    size_t i = number[0] == '-' ? 1 : 0;
    long long power = -1;  // of the first significant digit once it is found
    bool found = false;
    for (; i < number.size() && number[i] != '.' && number[i] != 'e' && number[i] != 'E'; ++i)
        if (found || number[i] != '0') {
            found = true;
            ++power;
        }
    if (i < number.size() && number[i] == '.')
        for (++i; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i)
            if (!found) {
                if (number[i] == '0')
                    --power;
                else
                    found = true;
            }
    if (!found) return false;
    long long exponent = 0;
    bool minus = false;
    if (i < number.size()) {
        ++i;
        if (number[i] == '-' || number[i] == '+') minus = number[i++] == '-';
        // An exponent of any length: past a billion the answer cannot change.
        for (; i < number.size(); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
    }
    return power + (minus ? -exponent : exponent) > 0;
}

// A count of cents as decimal text into `out`, which holds 24 bytes; returns its length.
int writeCents(long long cents, char* out) {
    char digits[24];
    int at = sizeof digits;
    // Unsigned, so the most negative count has its magnitude too.
    unsigned long long left = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                        : static_cast<unsigned long long>(cents);
    const int fraction = static_cast<int>(left % 100);
    left /= 100;
    if (fraction % 10 != 0) digits[--at] = char('0' + fraction % 10);
    if (fraction != 0) {
        digits[--at] = char('0' + fraction / 10);
        digits[--at] = '.';
    }
    do {
        digits[--at] = char('0' + left % 10);
        left /= 10;
    } while (left > 0);
    if (cents < 0) digits[--at] = '-';
    const int n = static_cast<int>(sizeof digits) - at;
    std::memcpy(out, digits + at, static_cast<size_t>(n));
    return n;
}

}  // namespace

QString StrCents(long long cents) {
    char text[24];
    return QString::fromLatin1(text, writeCents(cents, text));
}

// Fifteen digits drop the noise that arithmetic leaves in the last bits (0.1 + 0.2 shows 0.3),
// which nobody typed and nobody wants to see in a list, a dialog or a totals file. Laid out from
// the scientific form, written in place: lists write this for every row they show.
int writeNumber(double value, char* out) {
    constexpr int kSignificant = 15;
    const auto put = [out](const char* text) {
        const int n = static_cast<int>(std::strlen(text));
        std::memcpy(out, text, static_cast<size_t>(n));
        return n;
    };
    if (std::isnan(value)) return put("NAN");
    if (std::isinf(value)) return put(value < 0 ? "-INF" : "INF");
    if (value == 0) return put("0");

    // Most numbers a shop keeps are whole cents. A double that is the nearest one to a whole
    // number of cents, below 1e13, has that decimal as its shortest text: any other decimal
    // of as many digits or fewer lies a cent or more away, beyond the double's own spacing.
    // Those digits are written straight from the integer.
    if (std::abs(value) < 1e13) {
        const auto cents = static_cast<long long>(std::llround(value * 100));
        if (static_cast<double>(cents) / 100 == value) return writeCents(cents, out);
    }

    char scientific[40];
    // The shortest text that reads back as the value is much quicker to write. Where it has no
    // more significant digits than are shown, rounding to that many digits gives those very
    // digits: they are within a bit of the double from the value, far less than half a unit of
    // the last digit shown. Not so below the normal range, where a double holds fewer bits.
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific)
                          .ptr;
    const char* const start = scientific;
    const char* const mantissaEnd = std::find(start, end, 'e');
    if (std::abs(value) < std::numeric_limits<double>::min() ||
        std::count_if(start, mantissaEnd, [](char c) { return c >= '0' && c <= '9'; }) >
            kSignificant)
        end = std::to_chars(scientific, scientific + sizeof scientific, value,
                            std::chars_format::scientific, kSignificant - 1)
                  .ptr;
    const bool negative = scientific[0] == '-';
    const char* p = scientific + (negative ? 1 : 0);
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (count > 1 && digits[count - 1] == '0') --count;

    int n = 0;
    if (negative) out[n++] = '-';
    if (exponent < 0) {
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < -exponent - 1; ++i) out[n++] = '0';
        for (int i = 0; i < count; ++i) out[n++] = digits[i];
    } else if (exponent + 1 >= count) {
        for (int i = 0; i < count; ++i) out[n++] = digits[i];
        for (int i = count; i < exponent + 1; ++i) out[n++] = '0';
    } else {
        for (int i = 0; i <= exponent; ++i) out[n++] = digits[i];
        out[n++] = '.';
        for (int i = exponent + 1; i < count; ++i) out[n++] = digits[i];
    }
    return n;
}

QString Str(double value) {
    char text[kLongestNumberText];
    return QString::fromLatin1(text, writeNumber(value, text));
}

namespace {

// Val over the code units of a text, UTF-16 or UTF-8 alike: only ASCII characters make up a
// number, and any other unit ends it.
template <typename Unit>
double readNumber(const Unit* t, qsizetype n) {
    const auto is = [t, n](qsizetype i, char c) { return i < n && t[i] == Unit(c); };
    const auto isDigitAt = [t, n](qsizetype i) {
        return i < n && t[i] >= Unit('0') && t[i] <= Unit('9');
    };
    qsizetype i = 0;
    while (is(i, ' ') || is(i, '\t')) ++i;
    const qsizetype start = i;
    if (is(i, '-') || is(i, '+')) ++i;
    bool anyDigit = false;
    while (isDigitAt(i)) {
        ++i;
        anyDigit = true;
    }
    if (is(i, '.')) {
        ++i;
        while (isDigitAt(i)) {
            ++i;
            anyDigit = true;
        }
    }
    if (!anyDigit) return 0;
    if (is(i, 'e') || is(i, 'E')) {
        qsizetype j = i + 1;
        if (is(j, '-') || is(j, '+')) ++j;
        if (isDigitAt(j)) {
            while (isDigitAt(j)) ++j;
            i = j;
        }
    }
    // from_chars takes no "+" and ignores the C locale, which the GUI may have changed. The
    // number holds only ASCII characters, copied narrow.
    std::string number;
    number.reserve(static_cast<size_t>(i - start));
    for (qsizetype k = start; k < i; ++k)
        if (k != start || t[k] != Unit('+')) number.push_back(static_cast<char>(t[k]));
    double value = 0;
    const std::from_chars_result read =
        std::from_chars(number.data(), number.data() + number.size(), value);
    // Past the largest double a number reads as the largest of its sign; below the smallest
    // it reads as zero.
    if (read.ec == std::errc::result_out_of_range) {
        const double magnitude = beyondLargest(number) ? std::numeric_limits<double>::max() : 0.0;
        return number[0] == '-' ? -magnitude : magnitude;
    }
    return value;
}

}  // namespace

double Val(const QString& text) { return Val(QStringView(text)); }

double Val(QStringView text) { return readNumber(text.utf16(), text.size()); }

double Val(QByteArrayView text) { return readNumber(text.data(), text.size()); }

int ValInt32(const QString& text) {
    const double v = Val(text);
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

namespace {

bool isBlank(char32_t c) { return c == U' ' || c == 0x00A0 || c == 0x202F || c == 0x2009; }
bool isApostrophe(char32_t c) { return c == U'\'' || c == 0x2019; }
// Left-to-right, right-to-left and Arabic letter marks: the locale puts them around signs and
// digits, and they change nothing of the number.
bool isDirectionMark(char32_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

// The one sign a separator stands for, so that "1 234" and "1\u202F234", or "1'234" and
// "1’234", group alike.
char32_t separatorClass(char32_t c) {
    if (isBlank(c)) return U' ';
    if (isApostrophe(c)) return U'\'';
    return c;
}

char32_t firstOf(const QString& text) { return text.isEmpty() ? 0 : text.toUcs4().value(0); }

// The sizes of the locale's groups from the right: the last group, and the groups before it.
// With `lakhToo` the Indian form groups as well: the last three digits, then twos.
struct Grouping {
    qsizetype last = 3;
    qsizetype others = 3;
    bool lakhToo = false;
};

Grouping groupingOf(const QLocale& locale) {
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty()) return {};
    const QStringList groups = locale.toString(1234567890123LL).split(separator);
    // A locale that writes no grouping at all still groups in threes when typed.
    if (groups.size() < 3) return {};
    // Counted in digits, not in UTF-16 units: Chakma digits take two each.
    return {groups[groups.size() - 1].toUcs4().size(), groups[groups.size() - 2].toUcs4().size()};
}

// The decimal and grouping signs of a number, asked of the locale once for a whole text.
struct Signs {
    explicit Signs(const QLocale& locale)
        : decimal(firstOf(locale.decimalPoint())), group(firstOf(locale.groupSeparator())) {}
    Signs(char32_t decimal, char32_t group, bool blanksAndApostrophes, bool pointMayBeDecimal)
        : decimal(decimal),
          group(group),
          blanksAndApostrophes(blanksAndApostrophes),
          pointMayBeDecimal(pointMayBeDecimal) {}
    char32_t decimal;
    char32_t group;
    // Blanks and apostrophes group as well as the group sign.
    bool blanksAndApostrophes = false;
    // People type a point for the decimal sign wherever it cannot be anything else, and a
    // comma for either sign where the locale has neither; a file's convention holds to its own
    // signs.
    bool pointMayBeDecimal = true;
};

// Foreign: neither the decimal nor the grouping sign of the locale, though people type it for
// either ("1.000" in French, "12,5" in Swiss German).
enum class Separator { None, Group, Decimal, Either, Foreign };

Separator separatorOf(char32_t c, const Signs& signs) {
    if (c == signs.decimal) return Separator::Decimal;
    const bool groups = separatorClass(c) == separatorClass(signs.group) ||
                        (signs.blanksAndApostrophes && (isBlank(c) || isApostrophe(c)));
    const bool point = c == U'.' && signs.pointMayBeDecimal;
    // The locale's own grouping point is the decimal sign only where it cannot be grouping.
    if (groups) return point ? Separator::Either : Separator::Group;
    // A comma that is neither of the locale's signs (Arabic writes "\u066B" and "\u066C") is
    // foreign as a point is.
    if (point || (c == U',' && signs.pointMayBeDecimal)) return Separator::Foreign;
    return Separator::None;
}

// The digits of a number in the runs between its separators: every digit in order, ASCII, and
// where each run ends among them.
struct Runs {
    QVarLengthArray<char16_t, 32> digits;
    QVarLengthArray<qsizetype, 8> ends{0};
    qsizetype count() const { return ends.size(); }
    qsizetype size(qsizetype run) const { return ends[run] - (run == 0 ? 0 : ends[run - 1]); }
};

// Whether the first `count` runs of digits between grouping signs group a whole part as the
// locale does. No one writes a grouped number with a leading zero: "0.500" is a half where "."
// may be the decimal sign, and no number where it can only group.
bool groupsBy(const Runs& runs, qsizetype count, qsizetype last, qsizetype others) {
    if (runs.size(count - 1) != last) return false;
    if (runs.size(0) == 0 || runs.size(0) > others || runs.digits[0] == u'0') return false;
    for (qsizetype i = 1; i + 1 < count; ++i)
        if (runs.size(i) != others) return false;
    return true;
}

bool groupsAsLocale(const Runs& runs, qsizetype count, const Grouping& grouping) {
    if (count == 1) return runs.size(0) > 0;
    // Either form gives the same digits, so a number that groups by both reads one way.
    return groupsBy(runs, count, grouping.last, grouping.others) ||
           (grouping.lakhToo && groupsBy(runs, count, 3, 2));
}

// PlainTyped under the given signs and group sizes; where the text reads two ways, none, and
// both readings in `twoWays` when it is given. Built in place: an import reads every amount of a
// file with it.
std::optional<QString> plainNumber(const QString& typed, const Signs& signs,
                                   const Grouping& grouping, TwoReadings* twoWays = nullptr) {
    QVarLengthArray<char32_t, 64> text;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        char32_t c = typed[i].unicode();
        if (typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(typed[i], typed[i + 1]);
            ++i;
        }
        if (!isDirectionMark(c)) text.append(c);
    }
    qsizetype at = 0;
    qsizetype end = text.size();
    while (at < end && QChar::isSpace(text[at])) ++at;
    while (end > at && QChar::isSpace(text[end - 1])) --end;
    bool negative = false;
    if (at < end && (text[at] == U'-' || text[at] == 0x2212 || text[at] == U'+')) {
        negative = text[at] != U'+';
        ++at;
    }
    // The digits between separators, and each separator.
    Runs runs;
    QVarLengthArray<char32_t, 8> separators;
    for (; at < end; ++at) {
        const char32_t c = text[at];
        if (QChar::isDigit(c)) {
            runs.digits.append(AsciiDigit(c).unicode());
            ++runs.ends.last();
        } else if (separatorOf(c, signs) != Separator::None) {
            separators.append(c);
            runs.ends.append(runs.ends.last());
        } else {
            return std::nullopt;
        }
    }

    // The plain text of the digits with the first `wholeRuns` runs as the whole part and the
    // run after them, if any, as the fraction.
    const auto plainOf = [&runs, negative](qsizetype wholeRuns) {
        const qsizetype fraction = wholeRuns < runs.count() ? runs.size(runs.count() - 1) : 0;
        const qsizetype wholeDigits = runs.ends[wholeRuns - 1];
        QString plain;
        plain.reserve(wholeDigits + fraction + 2);
        if (negative) plain += u'-';
        plain.append(reinterpret_cast<const QChar*>(runs.digits.constData()), wholeDigits);
        if (fraction > 0) {
            plain += u'.';
            plain.append(reinterpret_cast<const QChar*>(runs.digits.constData()) +
                             (runs.digits.size() - fraction),
                         fraction);
        }
        return plain;
    };

    // Only the last separator may be the decimal sign.
    qsizetype wholeRuns = runs.count();
    for (qsizetype i = 0; i < separators.size(); ++i) {
        const Separator kind = separatorOf(separators[i], signs);
        const bool last = i + 1 == separators.size();
        if (kind == Separator::Decimal && !last) return std::nullopt;
        if (kind == Separator::Decimal) wholeRuns = i + 1;
    }
    const Separator lastKind =
        separators.isEmpty() ? Separator::None : separatorOf(separators.last(), signs);
    if (lastKind == Separator::Either || lastKind == Separator::Foreign) {
        // A sign that groups before it too groups here.
        const bool groupedBefore = std::any_of(
            separators.cbegin(), separators.cend() - 1,
            [&](char32_t c) { return separatorClass(c) == separatorClass(separators.last()); });
        if (lastKind == Separator::Either) {
            // The locale's own grouping sign groups where the digits form a group, and is the
            // decimal sign where they cannot.
            if (!groupedBefore && !groupsAsLocale(runs, runs.count(), grouping))
                wholeRuns = runs.count() - 1;
        } else if (!groupedBefore) {
            // A foreign sign alone before a group of digits means a thousand as much as one:
            // nobody can tell which was meant. Anywhere else it is the decimal sign.
            if (separators.size() == 1 && groupsAsLocale(runs, 2, grouping)) {
                if (twoWays) *twoWays = {plainOf(1), plainOf(2)};
                return std::nullopt;
            }
            wholeRuns = runs.count() - 1;
        }
    }
    // Every grouping sign of one number is the same sign.
    for (qsizetype i = 1; i + 1 < wholeRuns; ++i)
        if (separatorClass(separators[i]) != separatorClass(separators[0])) return std::nullopt;

    const qsizetype fraction = wholeRuns < runs.count() ? runs.size(runs.count() - 1) : 0;
    if (wholeRuns == 1 && runs.size(0) == 0) {
        // ".5": a number may begin with its decimal sign.
        if (fraction == 0) return std::nullopt;
    } else if (!groupsAsLocale(runs, wholeRuns, grouping)) {
        return std::nullopt;
    }
    return plainOf(wholeRuns);
}

// What the locale writes numbers with, asked of it once while it stays the same: an import
// reads every amount of a file in it.
std::optional<QString> plainInLocale(const QString& typed, const QLocale& locale,
                                     TwoReadings* twoWays) {
    struct Written {
        QLocale locale;
        Signs signs;
        Grouping grouping;
    };
    thread_local std::optional<Written> last;
    if (!last || last->locale != locale)
        last.emplace(Written{locale, Signs(locale), groupingOf(locale)});
    return plainNumber(typed, last->signs, last->grouping, twoWays);
}

}  // namespace

std::optional<QString> PlainTyped(const QString& typed, const QLocale& locale) {
    return plainInLocale(typed, locale, nullptr);
}

std::optional<TwoReadings> TypedTwoWays(const QString& typed, const QLocale& locale) {
    TwoReadings readings;
    if (plainInLocale(typed, locale, &readings) || readings.asDecimal.isEmpty())
        return std::nullopt;
    return readings;
}

QString TwoWaysNote(const QString& typed, const QLocale& locale) {
    const std::optional<TwoReadings> readings = TypedTwoWays(typed, locale);
    if (!readings) return {};
    // Each reading as the locale writes it, without grouping or trailing zeros, so that it
    // reads one way.
    const auto shown = [&locale](const QString& plain) {
        return ShownNumber(Str(Val(plain)), locale);
    };
    return QStringLiteral("\"%1\" reads two ways: as %2 or as %3.")
        .arg(typed.trimmed(), shown(readings->asDecimal), shown(readings->asGrouping));
}

QString TypedRefusal(const QString& typed, const QString& refusal, const QLocale& locale) {
    const QString twoWays = TwoWaysNote(typed, locale);
    return twoWays.isEmpty() ? refusal : twoWays + u' ' + refusal;
}

std::optional<QString> PlainPointNumber(const QString& text) {
    // Spreadsheets of Indian shops group lakhs ("12,34,567.00") whatever the language.
    return plainNumber(text, Signs(U'.', U',', true, true), Grouping{3, 3, true});
}

std::optional<QString> PlainCommaNumber(const QString& text) {
    return plainNumber(text, Signs(U',', U'.', true, false), Grouping());
}

namespace {

// A typed number of percent without its sign. The locale's sign may be more than one character
// ("\u066A\u061C" in Arabic), and people type it with or without the direction marks around it.
QString percentNumber(const QString& typed, const QLocale& locale) {
    const auto withoutMarks = [](const QString& text) {
        QString out;
        for (const char32_t c : text.toUcs4())
            if (!isDirectionMark(c)) out += QString::fromUcs4(&c, 1);
        return out;
    };
    QString number = withoutMarks(typed).trimmed();
    const QString localeSign = withoutMarks(locale.percent());
    if (!localeSign.isEmpty() && number.endsWith(localeSign))
        number.chop(localeSign.size());
    else if (number.endsWith(u'%'))
        number.chop(1);
    return number;
}

}  // namespace

std::optional<QString> PlainTypedPercent(const QString& typed, const QLocale& locale) {
    return PlainTyped(percentNumber(typed, locale), locale);
}

QString TypedPercentRefusal(const QString& typed, const QString& refusal, const QLocale& locale) {
    return TypedRefusal(percentNumber(typed, locale), refusal, locale);
}

std::optional<double> ValTyped(const QString& typed, const QLocale& locale) {
    const std::optional<QString> plain = PlainTyped(typed, locale);
    if (!plain) return std::nullopt;
    return Val(*plain);
}

std::optional<int> WholeInt32(double value) {
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(std::numeric_limits<int>::min()) ||
        whole > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<int> Int32Typed(const QString& typed, const QLocale& locale) {
    const std::optional<double> value = ValTyped(typed, locale);
    // A fraction typed into a count is refused rather than cut: "2,7" is no count of 2.
    if (!value || std::trunc(*value) != *value) return std::nullopt;
    return WholeInt32(*value);
}

QString EditableNumber(const QString& plain, const QLocale& locale) {
    const auto readsBack = [&](const QString& shown) {
        const std::optional<QString> read = PlainTyped(shown, locale);
        return read && Val(*read) == Val(plain);
    };
    if (!PlainTyped(plain, QLocale::c()) || readsBack(plain)) return plain;
    QString shown = plain;
    shown.replace(u'.', locale.decimalPoint());
    return readsBack(shown) ? shown : plain;
}

QString ShownNumber(const QString& plain, const QLocale& locale) {
    qsizetype at = plain.startsWith(u'-') ? 1 : 0;
    qsizetype point = -1;
    bool digits = false;
    for (; at < plain.size(); ++at) {
        const char16_t c = plain[at].unicode();
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && point < 0)
            point = at;
        else
            return plain;
    }
    // "5." and "-" are no plain numbers; ".5" is one.
    if (!digits || point == plain.size() - 1 || point < 0) return plain;
    const QString decimal = locale.decimalPoint();
    if (decimal == QLatin1String(".")) return plain;
    return plain.left(point) + decimal + plain.mid(point + 1);
}

}  // namespace platform
