#include "store/UncountedStore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/AppFolder.h"
#include "platform/Reason.h"
#include "platform/SafeFile.h"
#include "store/FileBounds.h"
#include "store/FolderUnreadable.h"
#include "store/SealedText.h"

namespace {

const QByteArray kHead = QByteArrayLiteral("Quorvel uncounted 3 ");

QByteArray yearHead(const QString& year) {
    return "Quorvel uncounted parts of " + year.toLatin1() + ' ';
}

QByteArray partHead(const QString& name) {
    return "Quorvel uncounted part " + name.toLatin1() + ' ';
}

bool isYear(QStringView text) {
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

const QDate kEpoch(1970, 1, 1);

// The day a part of a day's sales is named by ("2026-12-05"); invalid for any other name.
QDate dayOfPart(const QString& name) {
    if (name.size() != 10 || name[4] != u'-' || name[7] != u'-') return {};
    const auto number = [&name](qsizetype at, qsizetype width) {
        int value = 0;
        for (qsizetype i = at; i < at + width; ++i) {
            if (name[i] < u'0' || name[i] > u'9') return -1;
            value = value * 10 + (name[i].unicode() - u'0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    return year > 0 && month > 0 && day > 0 ? QDate(year, month, day) : QDate();
}

// The year a part's name lies in; empty for a name that is no part's.
QString yearOfPart(const QString& name) {
    using Period = SalesTotals::Period;
    if (dayOfPart(name).isValid()) return name.left(4);
    if (SalesTotals::dateKey(Period::Day, name) || SalesTotals::dateKey(Period::Month, name))
        return name.right(4);
    return {};
}

QString filePath(const QString& name) { return QDir(UncountedStore::folder()).filePath(name); }

// Why a file of the list other than its first does not read, as the user is told it.
QString partWhy(const QString& name, const QString& why) {
    return QStringLiteral("its part \"%1\" %2").arg(QDir::toNativeSeparators(filePath(name)), why);
}

// The CR-ended lines of a file's body.
QList<QByteArray> linesOf(const QByteArray& body) {
    QList<QByteArray> lines = body.split('\r');
    lines.removeLast();
    return lines;
}

// Why the bytes of the list's file `name`, which must start with `head` ("<kind>"
// "<name> "), do not read whole, as the user is told it. Another file of the list of its kind
// copied in its place, whole and with lines that lie in that file, is told as such; one whose
// name in its first line changed, its lines still its own, is a changed byte.
QString unsealedWhy(const QString& name, const QByteArray& head, const QByteArray& bytes) {
    QString why;
    if (SealedText::openLines(bytes, head, &why)) return {};
    const QByteArray kind = head.left(head.size() - name.size() - 1);
    const qsizetype end = bytes.indexOf(' ', kind.size());
    const QString other = QString::fromLatin1(bytes.mid(kind.size(), end - kind.size()));
    if (!bytes.startsWith(kind) || end <= kind.size() || other == name) return why;
    const std::optional<QByteArray> body =
        SealedText::openLines(bytes, kind + other.toLatin1() + ' ', nullptr);
    if (!body || body->isEmpty()) return why;
    // A year's list names parts of its year; a part holds lines that lie in it.
    const QString line = QString::fromLatin1(body->left(body->indexOf('\r')));
    const QString lies = isYear(name) ? yearOfPart(line) : UncountedSales::shardOf(line);
    if (lies != other) return why;
    return QStringLiteral("is a copy of the part \"%1\", not its own").arg(other);
}

// The bytes of the list's file `name`, a year's list or a part, which starts with `head`;
// none, with why, when it is gone, cannot be read or is not whole.
std::optional<QByteArray> readSealed(const QString& name, const QByteArray& head, QString* why,
                                     QByteArray* body = nullptr) {
    const auto refused = [&](const QString& text) -> std::optional<QByteArray> {
        if (why) *why = partWhy(name, text);
        return std::nullopt;
    };
    const QString path = filePath(name);
    if (SalesTotals::absent(path)) return refused(QStringLiteral("is gone"));
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Uncounted, path);
    if (!read.bytes)
        return refused(platform::WithReason(QStringLiteral("cannot be read"), read.why));
    const std::optional<QByteArray> sealed = SealedText::openLines(*read.bytes, head, nullptr);
    if (!sealed) return refused(unsealedWhy(name, head, *read.bytes));
    if (body) *body = *sealed;
    return read.bytes;
}

// The key of a line as a part holds it: what a later line of the same key replaces
// (UncountedSales::keyOf).
std::string_view keyOf(std::string_view line) {
    const size_t first = line.find(' ');
    if (first == std::string_view::npos) return line;
    const std::string_view kind = line.substr(0, first);
    if (kind == "removed" || kind == "in" || kind == "removedin") return line;
    return line.substr(0, line.find(' ', first + 1));
}

std::string_view viewOf(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}

// A part's lines after a change: its body, the number of its lines, and whether it gains a
// line other than a sale's own.
struct Merged {
    QByteArray body;
    qint64 count = 0;
    bool gains = false;
};

// The lines of `body`, in the order of their keys, with `edits` (key -> the line that takes
// its place, or none to drop it) worked in, in one pass: a part of hundreds of lines changed by
// one costs a copy, not a reading of each line.
Merged merge(const QByteArray& body, const QMap<QByteArray, std::optional<QByteArray>>& edits) {
    Merged merged;
    merged.body.reserve(body.size() + 64 * edits.size());
    auto edit = edits.cbegin();
    const auto put = [&merged](std::string_view line) {
        merged.body.append(line.data(), qsizetype(line.size()));
        merged.body.append('\r');
        ++merged.count;
    };
    // An edit of no line there adds its line; one other than a sale's is a line gained.
    const auto add = [&](const std::optional<QByteArray>& line) {
        if (!line) return;
        put(viewOf(*line));
        const char first = line->front();
        merged.gains = merged.gains || (first != '-' && !std::isdigit(uchar(first)));
    };
    const std::string_view all = viewOf(body);
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\r', at);
        const std::string_view line = all.substr(at, end - at);
        at = end + 1;
        const std::string_view key = keyOf(line);
        while (edit != edits.cend() && viewOf(edit.key()) < key) add(*edit++);
        if (edit != edits.cend() && viewOf(edit.key()) == key) {
            if (*edit) put(viewOf(**edit));
            ++edit;
            continue;
        }
        put(line);
    }
    while (edit != edits.cend()) add(*edit++);
    return merged;
}

QByteArray sealLines(const QByteArray& head, const QStringList& lines) {
    QByteArray body;
    for (const QString& line : lines) body += line.toLatin1() + '\r';
    return SealedText::seal(head, lines.size(), body);
}

QStringList sorted(const QSet<QString>& names) {
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list;
}

}  // namespace

struct UncountedStore::Plan {
    // In the order they are written: parts, then the years' lists, then the first file (with no
    // list yet, the first file before all, naming no year).
    QList<std::pair<QString, QByteArray>> writes;
    // Removed once no list names them.
    QStringList removes;
    std::optional<QString> tooLarge;
};

QString UncountedStore::folder() {
    return platform::AppFolder::filePath(QStringLiteral("Revenue/.uncounted.d"));
}

std::optional<UncountedStore> UncountedStore::open(QString* why, const QStringList& only) {
    UncountedStore store;
    const QString path = UncountedSales::path();
    if (SalesTotals::absent(path)) {
        // The first file is written before any part, so parts without it mean it was lost:
        // the years it named are not known, and the list is no empty one.
        const QString unlisted = FolderUnreadable::of(folder());
        if (!unlisted.isEmpty()) {
            if (why)
                *why =
                    QStringLiteral("it is gone, and its folder of parts \"%1\" cannot be read (%2)")
                        .arg(QDir::toNativeSeparators(folder()), unlisted);
            return std::nullopt;
        }
        if (!QDir(folder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty()) {
            if (why)
                *why = QStringLiteral("it is gone, while its parts remain in \"%1\"")
                           .arg(QDir::toNativeSeparators(folder()));
            return std::nullopt;
        }
        return store;
    }
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Uncounted, path);
    if (!read.bytes) {
        if (why) *why = read.why;
        return std::nullopt;
    }
    if (!read.bytes->startsWith(kHead)) {
        store.earlier_ = UncountedSales::parse(*read.bytes, why, only);
        if (!store.earlier_) return std::nullopt;
        return store;
    }
    QString reason;
    const std::optional<QByteArray> body = SealedText::openLines(*read.bytes, kHead, &reason);
    if (!body) {
        if (why) *why = QStringLiteral("it ") + reason;
        return std::nullopt;
    }
    for (const QByteArray& line : linesOf(*body)) {
        const QString year = QString::fromLatin1(line);
        if (!isYear(year) || store.years_.contains(year)) {
            if (why) *why = QStringLiteral("it does not read as such a list");
            return std::nullopt;
        }
        store.years_ << year;
    }
    store.present_ = true;
    return store;
}

std::optional<QSet<QString>> UncountedStore::partsOf(const QString& year, QString* why) {
    if (!years_.contains(year)) return QSet<QString>();
    if (const auto known = named_.constFind(year); known != named_.cend()) return *known;
    QByteArray body;
    if (!readSealed(year, yearHead(year), why, &body)) return std::nullopt;
    QSet<QString> parts;
    for (const QByteArray& line : linesOf(body)) {
        const QString name = QString::fromLatin1(line);
        if (yearOfPart(name) != year || parts.contains(name)) {
            if (why) *why = partWhy(year, QStringLiteral("does not read as such a list"));
            return std::nullopt;
        }
        parts << name;
    }
    named_.insert(year, parts);
    return parts;
}

std::optional<UncountedStore::Part> UncountedStore::part(const QString& name, QString* why,
                                                         UncountedSales* into,
                                                         const QSet<QByteArray>* only) {
    const std::optional<bool> listed = named(name, why);
    if (!listed) return std::nullopt;
    if (!*listed) return Part();
    auto cached = parts_.constFind(name);
    if (cached == parts_.cend()) {
        Part read;
        const std::optional<QByteArray> bytes = readSealed(name, partHead(name), why, &read.body);
        if (!bytes) return std::nullopt;
        read.bytes = *bytes;
        cached = parts_.insert(name, read);
    }
    const Part& part = *cached;
    // A part read to be changed keeps its lines as they stand, shown whole by its checksum: a
    // line is read when a sale of it is asked.
    if (!into) return part;
    // The day a sale's record name must stand for in a part of a day's sales.
    const QDate day = dayOfPart(name);
    const qint64 saleDay = day.isValid() ? kEpoch.daysTo(day) : 0;
    for (const QByteArray& bytes : linesOf(part.body)) {
        // Every line lies in the part its own fields name; a sale's line is told by its number
        // alone, as a part holds hundreds of them.
        const bool sale =
            !bytes.isEmpty() && (bytes[0] == '-' || (bytes[0] >= '0' && bytes[0] <= '9'));
        const QByteArrayView record =
            QByteArrayView(bytes).first(std::max<qsizetype>(0, bytes.indexOf(' ')));
        // Shown whole by its checksum, the part need not be read further than the sales asked.
        if (sale && only && !only->contains(record.toByteArray())) continue;
        const QString line = QString::fromLatin1(bytes);
        const bool inPart =
            sale ? day.isValid() &&
                       UncountedSales::saleDay(QStringView(line).first(record.size())) == saleDay
                 : UncountedSales::shardOf(line) == name;
        if (!into->readLine(line) || !inPart) {
            if (why) *why = partWhy(name, QStringLiteral("does not read as such a list"));
            return std::nullopt;
        }
    }
    return part;
}

std::optional<bool> UncountedStore::named(const QString& name, QString* why) {
    const QString year = yearOfPart(name);
    if (year.isEmpty()) {
        if (why) *why = QStringLiteral("a part's name \"%1\" does not read").arg(name);
        return std::nullopt;
    }
    const std::optional<QSet<QString>> parts = partsOf(year, why);
    if (!parts) return std::nullopt;
    return parts->contains(name);
}

bool UncountedStore::read(const QSet<QString>& parts, UncountedSales& into, QString* why,
                          const QStringList& only) {
    QSet<QByteArray> asked;
    for (const QString& record : only) asked << record.toLatin1();
    for (const QString& name : parts)
        if (!part(name, why, &into, only.isEmpty() ? nullptr : &asked)) return false;
    return true;
}

bool UncountedStore::readAll(UncountedSales& into, QString* why) {
    for (const QString& year : sorted(years_)) {
        const std::optional<QSet<QString>> parts = partsOf(year, why);
        if (!parts || !read(*parts, into, why)) return false;
    }
    return true;
}

std::optional<UncountedStore::Plan> UncountedStore::plan(const QMap<QString, Part>& was,
                                                         const QMap<QString, Edits>& now,
                                                         QString* why) {
    Plan plan;
    QList<std::pair<QString, QByteArray>> later;
    QMap<QString, QSet<QString>> naming;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString year = yearOfPart(it.key());
        if (!naming.contains(year)) {
            const std::optional<QSet<QString>> named = partsOf(year, why);
            if (!named) return std::nullopt;
            naming.insert(year, *named);
        }
        const Part& before = was[it.key()];
        const Merged after = merge(before.body, *it);
        if (after.count == 0) {
            if (naming[year].remove(it.key())) plan.removes << filePath(it.key());
            continue;
        }
        const QByteArray bytes = SealedText::seal(partHead(it.key()), after.count, after.body);
        if (before.bytes == bytes) continue;
        if (bytes.size() > UncountedSales::kMostWritten &&
            bytes.size() > before.bytes.value_or(QByteArray()).size())
            plan.tooLarge = QStringLiteral(
                                "its part \"%1\" would grow past %2 MB: more sales of one day, "
                                "or moved into one period, than it holds")
                                .arg(QDir::toNativeSeparators(filePath(it.key())))
                                .arg(UncountedSales::kMostWritten >> 20);
        naming[year].insert(it.key());
        // A part that gains lines other than sales' own goes first: a change written without a
        // journal (a removal) that stops between two parts then leaves what a later move must
        // know of removed sales, and no moved-in line the sale's own line no longer backs.
        (after.gains ? plan.writes : later) << std::pair(filePath(it.key()), bytes);
    }
    plan.writes << later;
    QSet<QString> years = years_;
    for (auto it = naming.cbegin(); it != naming.cend(); ++it) {
        if (*it == named_.value(it.key()) && years_.contains(it.key())) continue;
        if (it->isEmpty()) {
            if (years.remove(it.key())) plan.removes << filePath(it.key());
            continue;
        }
        plan.writes << std::pair(filePath(it.key()), sealLines(yearHead(it.key()), sorted(*it)));
        years << it.key();
    }
    if (years != years_ || (!present_ && (earlier_ || !years.isEmpty())))
        plan.writes << std::pair(UncountedSales::path(), sealLines(kHead, sorted(years)));
    // With no list yet, the first file is written before any part, naming none: parts without
    // a first file are then never a stop's but a first file lost, which open() refuses.
    if (!present_ && !earlier_ && !plan.writes.isEmpty())
        plan.writes.prepend(std::pair(UncountedSales::path(), sealLines(kHead, {})));
    return plan;
}

std::optional<UncountedStore::Plan> UncountedStore::planOf(const UncountedSales::Change& change,
                                                           QString* why) {
    if (earlier_) {
        // Read again whole: opened for some sales, the store holds only their lines of it.
        std::optional<UncountedStore> whole = open(why);
        if (!whole) return std::nullopt;
        if (!whole->earlier_) return whole->planOf(change, why);
        UncountedSales list = *whole->earlier_;
        if (!list.apply(change)) {
            if (why) *why = QStringLiteral("a line of the change does not read");
            return std::nullopt;
        }
        return planWhole(list, false, why);
    }
    // The drops first, then the lines set, each by its key, as UncountedSales::apply works them.
    QMap<QString, Edits> now;
    for (const QString& key : change.drop)
        now[UncountedSales::shardOf(key)][UncountedSales::keyOf(key).toLatin1()] = std::nullopt;
    for (const QString& line : change.set)
        now[UncountedSales::shardOf(line)][UncountedSales::keyOf(line).toLatin1()] =
            line.toLatin1();
    QMap<QString, Part> was;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const std::optional<Part> found = part(it.key(), why);
        if (!found) return std::nullopt;
        was.insert(it.key(), *found);
    }
    return plan(was, now, why);
}

std::optional<UncountedStore::Plan> UncountedStore::planWhole(const UncountedSales& list,
                                                              bool replaceNamed, QString* why) {
    std::optional<UncountedStore> store = open(why);
    // A list that does not read is replaced whole all the same.
    if (!store) store = UncountedStore();
    QMap<QString, Part> was;
    QMap<QString, Edits> now;
    for (const QString& line : list.lines())
        now[UncountedSales::shardOf(line)][UncountedSales::keyOf(line).toLatin1()] =
            line.toLatin1();
    // Parts named now are written whole: what they held is not asked.
    for (const QString& year : sorted(store->years_)) {
        const std::optional<QSet<QString>> named = store->partsOf(year, nullptr);
        for (const QString& name : named.value_or(QSet<QString>())) {
            was[name].bytes = QByteArray();
            if (replaceNamed) now[name];
        }
    }
    return store->plan(was, now, why);
}

bool UncountedStore::carry(const Plan& plan, bool* wrote, QString* why) {
    if (wrote) *wrote = false;
    if (plan.writes.isEmpty() && plan.removes.isEmpty()) return true;
    QDir().mkpath(folder());
    for (const auto& [path, bytes] : plan.writes) {
        if (!platform::SafeFile::write(path, bytes)) {
            if (why)
                *why = platform::WithReason(QStringLiteral("\"%1\" could not be written")
                                                .arg(QDir::toNativeSeparators(path)),
                                            platform::SafeFile::lastError());
            return false;
        }
        if (wrote) *wrote = true;
    }
    // No list names these any more: one left by a failed removal is written over later.
    for (const QString& path : plan.removes)
        if (QFileInfo::exists(path) && platform::SafeFile::remove(path) && wrote) *wrote = true;
    return true;
}

const std::optional<QString>& UncountedStore::Checked::tooLarge() const { return plan_->tooLarge; }

std::optional<UncountedStore::Checked> UncountedStore::check(const UncountedSales::Change& change,
                                                             QString* why) {
    std::optional<Plan> planned = planOf(change, why);
    if (!planned) return std::nullopt;
    Checked checked;
    checked.plan_ = std::make_shared<const Plan>(std::move(*planned));
    return checked;
}

bool UncountedStore::write(const Checked& checked, bool* wrote, QString* why) {
    return carry(*checked.plan_, wrote, why);
}

bool UncountedStore::write(const UncountedSales::Change& change, bool* wrote, QString* why) {
    if (wrote) *wrote = false;
    std::optional<UncountedStore> store = open(why);
    if (!store) return false;
    const std::optional<Checked> checked = store->check(change, why);
    return checked && write(*checked, wrote, why);
}

bool UncountedStore::replace(const UncountedSales& list, bool* wrote, QString* why) {
    if (wrote) *wrote = false;
    const std::optional<Plan> plan = planWhole(list, true, why);
    return plan && carry(*plan, wrote, why);
}

QStringList UncountedStore::pathsOf(const UncountedSales::Change& change) {
    QSet<QString> names;
    for (const QString& key : change.drop) names << UncountedSales::shardOf(key);
    for (const QString& line : change.set) names << UncountedSales::shardOf(line);
    QSet<QString> paths{UncountedSales::path()};
    for (const QString& name : names) paths << filePath(name) << filePath(yearOfPart(name));
    return sorted(paths);
}
