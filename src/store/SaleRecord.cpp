#include "store/SaleRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "maintenance/CategoryEntry.h"
#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/Num.h"
#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "pos/CartRow.h"
#include "store/CategoryName.h"
#include "store/Globals.h"

using platform::Str;
using platform::Val;

namespace {

const QString kSeparator = QStringLiteral("--------------------");
const QString kPaymentType = QStringLiteral("Payment Type::");
const QString kSubTotal = QStringLiteral("Sub Total::");
const QString kTaxFees = QStringLiteral("Tax/Fees::");
const QString kTotal = QStringLiteral("Total::");
const QString kCashTender = QStringLiteral("Cash Tender::");
const QString kChangeDue = QStringLiteral("Change Due::");
const QString kNetProfit = QStringLiteral("Net Profit::");
const QByteArray kUtcOffset = QByteArrayLiteral("UTC Offset:: ");

// How far a record's name moves on past seconds that other records already bear.
constexpr int kLaterSecondsTried = 24 * 60 * 60;

QString itemLine(const SaleLine& line) {
    return line.name + u'(' + line.category + u':' + line.quantity + u':' + line.id +
           QStringLiteral(")::") + Str(line.amount);
}

// The categories the store knows, by the key under which the database takes two names as one,
// gathered once per record.
class KnownCategories {
public:
    KnownCategories() {
        for (const QString& entry : Globals::categoryEntries()) {
            const QString name = CategoryEntry::name(entry);
            if (name.isEmpty()) continue;
            keys_.insert(CategoryNameKey(name));
            longest_ = std::max(longest_, name.size());
        }
    }
    // A text longer than every known name is no category, and is never copied to be looked up.
    bool contains(QStringView name) const {
        return !name.isEmpty() && name.size() <= longest_ &&
               keys_.contains(CategoryNameKey(name.toString()));
    }

private:
    QSet<QString> keys_;
    qsizetype longest_ = 0;
};

// The name and the group of an item line without its amount: name "(" category ":" quantity
// ":" id ")". A category holds no ":" and a quantity is a number, so a "(" opens a group that
// reads when the text from it up to its first ":" is followed by a number and a second ":"; the
// id is the rest up to the final ")", colons and all. Names, categories and ids may hold
// parentheses, so the group's "(" is chosen among those: the one whose category the store knows,
// the longest such category first (a category "Garden (Tools" holds "Tools"), one that leaves
// the item a name before one that leaves none; else the one that leaves the name and the
// category with their parentheses in pairs; else the last. A line with no such group is read
// from the last "(" before its last ")", or as a name alone.
// One pass from the right end, so a line of any length reads in time linear in its length.
SaleLine splitItemLine(QStringView head, const KnownCategories& known) {
    SaleLine line;
    const qsizetype close = head.lastIndexOf(u')');
    const qsizetype lastOpen = close < 0 ? -1 : head.left(close).lastIndexOf(u'(');
    if (lastOpen < 0) {
        line.name = head.toString();
        return line;
    }
    // Whether the name before each position has its parentheses in pairs.
    std::vector<bool> pairedBefore(size_t(close) + 1);
    qsizetype depth = 0;
    bool negative = false;
    for (qsizetype i = 0; i <= close; ++i) {
        pairedBefore[size_t(i)] = depth == 0 && !negative;
        if (head[i] == u'(') ++depth;
        if (head[i] == u')' && --depth < 0) negative = true;
    }

    struct Candidate {
        qsizetype open = -1;
        qsizetype colon = -1;
    };
    Candidate knownBest, paired, last;
    bool knownBestNamed = false;
    // The two nearest colons right of the scan, whether the text between them is a number, and
    // the parentheses of the text from the scan up to the nearer colon read from its right end.
    qsizetype first = -1, second = -1;
    bool quantityReads = false;
    qsizetype closesOverOpens = 0;
    bool categoryPaired = true;
    for (qsizetype at = close - 1; at >= 0; --at) {
        const QChar c = head[at];
        if (c == u':') {
            second = first;
            first = at;
            quantityReads = second > first + 1 &&
                            isPlainDecimal(head.mid(first + 1, second - first - 1).toString());
            closesOverOpens = 0;
            categoryPaired = true;
            continue;
        }
        if (c == u'(' && quantityReads) {
            if (last.open < 0) last = {at, first};
            const QStringView category = head.mid(at + 1, first - at - 1);
            const bool named = at > 0;
            // Scanning leftwards each category is longer than the one before under the same colon.
            if (known.contains(category) &&
                (knownBest.open < 0 || (named && !knownBestNamed) ||
                 (named == knownBestNamed &&
                  category.size() > knownBest.colon - knownBest.open - 1))) {
                knownBest = {at, first};
                knownBestNamed = named;
            }
            if (paired.open < 0 && categoryPaired && closesOverOpens == 0 &&
                pairedBefore[size_t(at)])
                paired = {at, first};
        }
        if (c == u'(' && --closesOverOpens < 0) categoryPaired = false;
        if (c == u')') ++closesOverOpens;
    }
    Candidate chosen = knownBest.open >= 0 ? knownBest : paired.open >= 0 ? paired : last;
    if (chosen.open < 0) {
        // No group reads: the last "(", its category up to the first ":".
        chosen = {lastOpen, head.mid(lastOpen, close - lastOpen).indexOf(u':')};
        if (chosen.colon >= 0) chosen.colon += lastOpen;
    }
    line.name = head.left(chosen.open).toString();
    if (chosen.colon < 0) {
        line.category = head.mid(chosen.open + 1, close - chosen.open - 1).toString();
        return line;
    }
    line.category = head.mid(chosen.open + 1, chosen.colon - chosen.open - 1).toString();
    const QStringView rest = head.mid(chosen.colon + 1, close - chosen.colon - 1);
    const qsizetype idColon = rest.indexOf(u':');
    line.quantity = (idColon < 0 ? rest : rest.left(idColon)).toString();
    if (idColon >= 0) line.id = rest.mid(idColon + 1).toString();
    return line;
}

SaleLine parseItemLine(const QString& text, const KnownCategories& known) {
    const qsizetype amountAt = text.lastIndexOf(QStringLiteral("::"));
    SaleLine line =
        splitItemLine(amountAt < 0 ? QStringView(text) : QStringView(text).left(amountAt), known);
    if (amountAt >= 0) line.amount = Val(text.mid(amountAt + 2));
    return line;
}

// The text after the first "::" of the line in which `label` is first found from `from` on;
// none when the label is not there.
std::optional<QString> valueAfter(const QString& totals, const QString& label, qsizetype from = 0) {
    const qsizetype at = totals.indexOf(label, from);
    if (at < 0) return std::nullopt;
    const qsizetype start = totals.lastIndexOf(u'\r', at) + 1;
    qsizetype end = totals.indexOf(u'\r', at);
    if (end < 0) end = totals.size();
    const QString line = totals.mid(start, end - start);
    return line.mid(line.indexOf(QStringLiteral("::")) + 2);
}

double amountAfter(const QString& totals, const QString& label, qsizetype from = 0) {
    return Val(valueAfter(totals, label, from).value_or(QString()));
}

// A record's lines cut where the history reads them: the head before the first separator, the
// item lines, and the totals block, whose first line is the empty rest of the separator line.
struct Blocks {
    QStringList head;
    QStringList items;
    QStringList totals;
};

Blocks blocksOf(const QString& text) {
    QStringList lines = text.split(u'\r');
    for (QString& line : lines) line.remove(u'\n');
    const qsizetype firstSeparator = lines.indexOf(kSeparator);
    Blocks blocks;
    if (firstSeparator < 0) {
        blocks.head = lines;
        return blocks;
    }
    blocks.head = lines.mid(0, firstSeparator);
    qsizetype end = lines.indexOf(kSeparator, firstSeparator + 1);
    if (end < 0) {
        // A record that lost its second separator still ends its items where its totals begin;
        // with the separator there, an item named like a totals label stays an item.
        end = firstSeparator + 1;
        while (end < lines.size() && !lines[end].startsWith(kPaymentType)) ++end;
    }
    for (qsizetype i = firstSeparator + 1; i < end; ++i)
        if (!lines[i].isEmpty()) blocks.items << lines[i];
    const qsizetype totalsFrom = end < lines.size() && lines[end] == kSeparator ? end + 1 : end;
    blocks.totals = QStringList{QString()} + lines.mid(totalsFrom);
    return blocks;
}

// The value on the line of the first `key` found from `from` on: the text after the first "::"
// that follows the key's first character, up to the next "::". A missing key reads the block's
// first line, which holds none.
QString detailValue(const QString& totals, const QString& key, qsizetype from = 0) {
    const qsizetype at = totals.indexOf(key, std::max<qsizetype>(0, from));
    const qsizetype start = at < 0 ? 0 : at + 1;
    qsizetype end = totals.indexOf(u'\r', start);
    if (end < 0) end = totals.size();
    return totals.mid(start, end - start).section(QStringLiteral("::"), 1, 1);
}

// An item line as the history shows it; its amount as money text reads too.
SaleLine detailLine(const QString& text, const KnownCategories& known) {
    const qsizetype amountAt = text.lastIndexOf(QStringLiteral("::"));
    SaleLine line =
        splitItemLine(amountAt < 0 ? QStringView(text) : QStringView(text).left(amountAt), known);
    line.amount = Globals::getAmount(amountAt < 0 ? text : text.mid(amountAt + 2));
    return line;
}

}  // namespace

SaleRecord SaleRecord::dated(const QDateTime& date) {
    SaleRecord record;
    record.date = date;
    record.receiptId = receiptIdOf(date);
    return record;
}

QString SaleRecord::receiptIdOf(const QDateTime& date) {
    return Globals::convertToLetters(platform::Clock::shortDate(date.date()) +
                                     platform::Clock::longTime(date.time()));
}

QString SaleRecord::dateLine(const QDateTime& date) {
    return platform::Clock::shortDate(date.date()) + QStringLiteral(" @ ") +
           platform::Clock::longTime(date.time()) + QStringLiteral(": ");
}

QStringList SaleRecord::textLines() const {
    QStringList out;
    out.reserve(lines.size() + 14);
    out << QStringLiteral("Receipt: ") + receiptId << QString() << dateLine(date) << kSeparator;
    for (const SaleLine& line : lines) out << itemLine(line);
    out << kSeparator << kPaymentType + u' ' + paymentType << kSubTotal + u' ' + Str(subTotal)
        << QStringLiteral("+ ") + kTaxFees + u' ' + Str(taxFees) << kTotal + u' ' + Str(total)
        << QString() << kCashTender + u' ' + Str(cashTender) << kChangeDue + u' ' + Str(changeDue)
        << QString() << kNetProfit + u' ' + Str(netProfit);
    if (date.isValid())
        out << QString::fromLatin1(kUtcOffset) + QString::number(date.offsetFromUtc());
    return out;
}

QByteArray SaleRecord::bytes() const {
    QByteArray out;
    for (const QString& line : textLines()) {
        out += line.toUtf8();
        out += '\r';
    }
    return out;
}

std::optional<SaleRecord> SaleRecord::parse(const QString& text) {
    QStringList lines = text.split(u'\r');
    for (QString& line : lines) line.remove(u'\n');
    QList<qsizetype> separators;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] == kSeparator) separators << i;
    if (separators.size() != 2) return std::nullopt;

    SaleRecord record;
    const QString first = lines.value(0);
    record.receiptId = first.mid(first.indexOf(u':') + 1).trimmed();
    const KnownCategories known;
    for (qsizetype i = separators[0] + 1; i < separators[1]; ++i)
        if (!lines[i].isEmpty()) record.lines << parseItemLine(lines[i], known);

    const QString totals = lines.mid(separators[1] + 1).join(u'\r');
    QString payment = valueAfter(totals, kPaymentType).value_or(QString());
    // The one blank the writer puts after the label.
    if (payment.startsWith(u' ')) payment.remove(0, 1);
    record.paymentType = payment;
    record.subTotal = amountAfter(totals, kSubTotal);
    record.taxFees = amountAfter(totals, kTaxFees);
    // The first "Total::" lies inside "Sub Total::"; the total's own line is the next "Total:".
    const qsizetype subTotalAt = totals.indexOf(kTotal);
    record.total =
        subTotalAt < 0 ? 0 : amountAfter(totals, kTotal.chopped(1), subTotalAt + kTotal.size());
    record.cashTender = amountAfter(totals, kCashTender);
    record.changeDue = amountAfter(totals, kChangeDue);
    record.netProfit = amountAfter(totals, kNetProfit);
    record.utcOffset = utcOffsetOf(text.right(kUtcOffset.size() + 16).toLatin1());
    return record;
}

std::optional<SaleRecord> SaleRecord::read(const QString& path) {
    const std::optional<QString> text = platform::TextFile::readAll(path, kMaxBytes);
    if (!text) return std::nullopt;
    return parse(*text);
}

SaleRecord::Loaded SaleRecord::load(const QString& path) {
    std::optional<platform::SafeFile::Part> part = platform::SafeFile::readUpTo(path, kMaxBytes);
    if (!part) return {};
    if (!part->whole) return {Load::TooLarge, {}};
    return {Load::Read, std::move(part->bytes)};
}

qint32 SaleRecord::unitsOf(const QString& quantity) { return platform::ValInt32(quantity); }

QString SaleRecord::shownQuantity(const QString& quantity) {
    return platform::ShownNumber(quantity);
}

QString SaleRecord::receiptLabel(const QString& quantity, const QString& name) {
    // Three blanks mean one unit on a receipt: 1.125 is no single unit.
    if (Val(quantity) == 1) return QStringLiteral("   ") + name;
    return shownQuantity(quantity) + u' ' + name;
}

qint32 SaleRecord::units() const {
    qint64 sum = 0;
    for (const SaleLine& line : lines) sum += unitsOf(line.quantity);
    return static_cast<qint32>(std::clamp<qint64>(sum, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

SalesTotals SaleRecord::totals() const { return SalesTotals::of(units(), netProfit, taxFees); }

std::optional<int> SaleRecord::utcOffsetOf(const QByteArray& bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n')) --end;
    if (end == 0) return std::nullopt;
    const qsizetype start =
        std::max(bytes.lastIndexOf('\r', end - 1), bytes.lastIndexOf('\n', end - 1)) + 1;
    const QByteArray line = bytes.mid(start, end - start);
    if (!line.startsWith(kUtcOffset)) return std::nullopt;
    const QByteArray digits = line.mid(kUtcOffset.size());
    // Digits and a sign alone: toInt would also take blanks around them.
    if (digits.isEmpty() ||
        !std::all_of(digits.cbegin() + (digits[0] == '-' ? 1 : 0), digits.cend(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const int offset = digits.toInt(&ok);
    if (!ok || std::abs(offset) > kMostOffset) return std::nullopt;
    return offset;
}

QDate SaleRecord::countedDay(const QString& name, std::optional<int> utcOffset) {
    if (!utcOffset) return platform::Clock::fromTotalSeconds(Val(name)).date();
    // Worked out from the seconds: the day does not move with the computer's time zone.
    const double seconds = Val(name) - platform::Clock::kSecondsBefore1970 + *utcOffset;
    return QDate(1970, 1, 1)
        .addDays(qint64(std::floor(std::clamp(seconds / 86400, -719162.0, 2932896.0))));
}

QDate SaleRecord::countedDay(const QString& name, const Loaded& loaded) {
    return countedDay(name, loaded.status == Load::Read ? utcOffsetOf(loaded.bytes) : std::nullopt);
}

QDate SaleRecord::countedDay(const QString& name) { return countedDay(name, load(path(name))); }

QString SaleRecord::name(double totalSeconds) {
    const double whole = std::round(totalSeconds);
    const QString digits = QString::number(std::fabs(whole), 'f', 0).rightJustified(20, u'0');
    return whole < 0 ? u'-' + digits : digits;
}

QString SaleRecord::name(const QDateTime& date) {
    return name(platform::Clock::toTotalSeconds(date));
}

QString SaleRecord::folder() {
    const QString path = platform::AppFolder::filePath(QStringLiteral("Transactions"));
    if (!QFileInfo(path).isDir()) QDir().mkpath(path);
    return path;
}

QString SaleRecord::path(const QDateTime& date) { return path(name(date)); }

QString SaleRecord::path(const QString& name) { return QDir(folder()).filePath(name); }

std::optional<QString> SaleRecord::fileNew() {
    const QDateTime askedDate = date;
    const QString askedId = receiptId;
    const QDateTime last = askedDate.addSecs(kLaterSecondsTried);
    QDateTime from = askedDate;
    while (moveToFreeName(from) && date <= last) {
        const QString target = path(date);
        const platform::SafeFile::NewFile filed = platform::SafeFile::writeNew(target, bytes());
        if (filed == platform::SafeFile::NewFile::Written) return target;
        // Taken means another sale had the name first: the next second is tried.
        if (filed == platform::SafeFile::NewFile::Failed) break;
        from = date.addSecs(1);
    }
    date = askedDate;
    receiptId = askedId;
    return std::nullopt;
}

bool SaleRecord::moveToFreeName(const QDateTime& from) {
    for (int later = 0; later <= kLaterSecondsTried; ++later) {
        const QDateTime candidate = from.addSecs(later);
        if (QFileInfo::exists(path(candidate))) continue;
        date = candidate;
        receiptId = receiptIdOf(candidate);
        return true;
    }
    return false;
}

SaleRecord SaleRecord::details(const QString& text) {
    const Blocks blocks = blocksOf(text);
    SaleRecord record;
    record.receiptId = blocks.head.value(0).section(u':', 1, 1).trimmed();
    const KnownCategories known;
    for (const QString& line : blocks.items) record.lines << detailLine(line, known);
    const QString totals = blocks.totals.join(u'\r');
    const auto amount = [&totals](const QString& key, qsizetype from = 0) {
        return Globals::getAmount(detailValue(totals, key, from));
    };
    record.subTotal = amount(kSubTotal);
    record.taxFees = amount(kTaxFees);
    // The first "Total::" lies inside "Sub Total::"; the total's own line is the next "Total:".
    const qsizetype subTotalAt = totals.indexOf(kTotal);
    record.total = amount(kTotal.chopped(1), subTotalAt < 0 ? 6 : subTotalAt + kTotal.size());
    record.cashTender = amount(kCashTender);
    record.changeDue = amount(kChangeDue);
    record.paymentType = detailValue(totals, kPaymentType).mid(1).trimmed();
    record.netProfit = amount(kNetProfit);
    return record;
}

QString SaleRecord::reprintText(const QString& text, const QString& companyAddress) {
    const Blocks blocks = blocksOf(text);
    const QString cr = QStringLiteral("\r");
    QString out = cr + companyAddress + cr + cr;
    for (const QString& line : blocks.head) out += line + cr;
    out += kSeparator;
    const KnownCategories known;
    for (const QString& line : blocks.items) {
        const SaleLine item = detailLine(line, known);
        out += cr;
        out += receiptLabel(item.quantity, item.name);
        out += QStringLiteral("::");
        out += Globals::getDollar(item.amount);
    }
    out += cr + kSeparator + cr;
    // The totals the check-out's receipt prints: up to Change Due, without the net profit.
    const QStringList& totals = blocks.totals;
    for (qsizetype i = 0; i < std::min<qsizetype>(totals.size(), 8); ++i) {
        const QString& line = totals[i];
        if (!line.contains(QStringLiteral("::")))
            out += cr;
        else if (i == 1)
            out += line.section(QStringLiteral("::"), 0, 0) + QStringLiteral("::") +
                   line.section(QStringLiteral("::"), 1, 1) + cr;
        else
            out += line.section(QStringLiteral("::"), 0, 0) + QStringLiteral("::") +
                   Globals::getDollar(Val(line.section(QStringLiteral("::"), 1, 1))) + cr;
    }
    return out;
}

SaleRecord::Rename SaleRecord::rename(const QString& from, const QString& to) {
    if (from == to) return Rename::Unchanged;
    const QDir transactions(folder());
    const QString source = transactions.filePath(from);
    if (!QFileInfo::exists(source)) return Rename::Missing;
    switch (platform::SafeFile::renameNoReplace(source, transactions.filePath(to))) {
        case platform::SafeFile::NewFile::Written:
            return Rename::Renamed;
        case platform::SafeFile::NewFile::Taken:
            return Rename::Taken;
        case platform::SafeFile::NewFile::Failed:
            break;
    }
    return Rename::Failed;
}
