#include "store/SaleRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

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

// How far a record's name moves on past seconds that other records already bear.
constexpr int kLaterSecondsTried = 24 * 60 * 60;

QString itemLine(const SaleLine& line) {
    return line.name + u'(' + line.category + u':' + line.quantity + u':' + line.id +
           QStringLiteral(")::") + Str(line.amount);
}

// Whether parentheses open and close in pairs through `text`.
bool balanced(QStringView text) {
    int depth = 0;
    for (QChar c : text) {
        if (c == u'(') ++depth;
        if (c == u')' && --depth < 0) return false;
    }
    return depth == 0;
}

bool isKnownCategory(const QString& name) {
    if (name.isEmpty()) return false;
    const std::span<const QString> entries = Globals::categoryEntries();
    return std::any_of(entries.begin(), entries.end(), [&name](const QString& entry) {
        return SameCategoryName(CategoryEntry::name(entry), name);
    });
}

// The name and the group of an item line without its amount: name "(" category ":" quantity
// ":" id ")". Names and categories may hold parentheses, so the group's "(" is chosen among
// those whose group reads (a category, which holds no ":", a number, an id): the one whose
// category the store knows, else the one that leaves the name and the category with their
// parentheses in pairs, else the last. A line with no such group is read from the last "(" before
// its last ")", or as a name alone.
SaleLine splitItemLine(const QString& head) {
    SaleLine line;
    const qsizetype close = head.lastIndexOf(u')');
    struct Candidate {
        qsizetype open;
        QString category;
    };
    QList<Candidate> candidates;
    for (qsizetype open = close < 0 ? -1 : head.lastIndexOf(u'(', close); open >= 0;
         open = open > 0 ? head.lastIndexOf(u'(', open - 1) : -1) {
        const QString group = head.mid(open + 1, close - open - 1);
        if (group.count(u':') >= 2 && isPlainDecimal(group.section(u':', 1, 1)))
            candidates.append({open, group.section(u':', 0, 0)});
    }
    if (candidates.isEmpty()) {
        const qsizetype open = close < 0 ? -1 : head.lastIndexOf(u'(', close);
        if (open < 0) {
            line.name = head;
            return line;
        }
        candidates.append({open, head.mid(open + 1, close - open - 1).section(u':', 0, 0)});
    }
    // Last first: the order in which each rule prefers them.
    const auto pick = [&]() -> const Candidate& {
        for (const Candidate& candidate : candidates)
            if (isKnownCategory(candidate.category)) return candidate;
        for (const Candidate& candidate : candidates)
            if (balanced(QStringView(head).left(candidate.open)) && balanced(candidate.category))
                return candidate;
        return candidates.first();
    };
    const Candidate& chosen = pick();
    const QString group = head.mid(chosen.open + 1, close - chosen.open - 1);
    line.name = head.left(chosen.open);
    line.category = chosen.category;
    line.quantity = group.section(u':', 1, 1);
    line.id = group.section(u':', 2, 2);
    return line;
}

SaleLine parseItemLine(const QString& text) {
    const qsizetype amountAt = text.lastIndexOf(QStringLiteral("::"));
    SaleLine line = splitItemLine(amountAt < 0 ? text : text.left(amountAt));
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
SaleLine detailLine(const QString& text) {
    const qsizetype amountAt = text.lastIndexOf(QStringLiteral("::"));
    SaleLine line = splitItemLine(amountAt < 0 ? text : text.left(amountAt));
    line.amount = Globals::getAmount(text.section(QStringLiteral("::"), -1));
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
    for (qsizetype i = separators[0] + 1; i < separators[1]; ++i)
        if (!lines[i].isEmpty()) record.lines << parseItemLine(lines[i]);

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
    return record;
}

std::optional<SaleRecord> SaleRecord::read(const QString& path) {
    const std::optional<QString> text = platform::TextFile::readAll(path);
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

qint32 SaleRecord::units() const {
    qint64 sum = 0;
    for (const SaleLine& line : lines) sum += unitsOf(line.quantity);
    return static_cast<qint32>(std::clamp<qint64>(sum, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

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
    for (const QString& line : blocks.items) record.lines << detailLine(line);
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
    for (const QString& line : blocks.items) {
        const SaleLine item = detailLine(line);
        const qint32 quantity = unitsOf(item.quantity);
        out +=
            cr +
            (quantity == 1 ? QStringLiteral("   ") + item.name : Str(quantity) + u' ' + item.name) +
            QStringLiteral("::") + Globals::getDollar(item.amount);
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
