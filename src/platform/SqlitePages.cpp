#include "platform/SqlitePages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/SafeFile.h"

namespace platform {

namespace {

constexpr int kHeaderSize = 100;
constexpr int kSmallestPage = 512;
constexpr int kLargestPage = 65536;
// Deeper than any table tree a file of 2^32 pages can hold: a walk that goes further is in a loop
// the visited pages did not catch.
constexpr int kDeepestTree = 40;
// The smallest cell any b-tree page holds.
constexpr int kSmallestCell = 4;
// Pages kept in memory once read.
constexpr size_t kCachedPages = 256;
// Pages that must read as their kind before a page size or reserved count other than the
// header's is taken: the schema's leaf, a root and its rows at least.
constexpr int kLeastFit = 3;
// Bytes read at a time while the page size is guessed: whole pages of every size.
constexpr qint64 kGuessRead = 1 << 20;

quint32 be16(const uchar* p) { return quint32(p[0]) << 8 | p[1]; }
quint32 be32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// A varint of SQLite's format read from [p, end): its length, 0 when it runs past `end`.
int varint(const uchar* p, const uchar* end, quint64& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end) return 0;
        if (i == 8) {
            value = value << 8 | p[i];
            return 9;
        }
        value = value << 7 | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) return i + 1;
    }
    return 0;
}

// The bytes a value of the serial type takes; none for the two types the format reserves.
std::optional<quint64> valueSize(quint64 type) {
    static constexpr int kFixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return kFixed[type];
    if (type < 12) return std::nullopt;
    return (type - 12) / 2;
}

qint64 signedInteger(const uchar* p, int bytes) {
    quint64 value = (p[0] & 0x80) ? ~quint64(0) : 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return qint64(value);
}

}  // namespace

bool SqlitePages::open(const QString& path) {
    // A file the system would not open or look up keeps the system's reason: it is no file
    // without pages.
    const int fd = SafeFile::openRegular(path);
    if (fd < 0) {
        readError_ = SafeFile::lastSystemError();
        return false;
    }
    if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    struct stat info {};
    if (::fstat(file_.handle(), &info) != 0) {
        readError_ = errno;
        return false;
    }
    size_ = info.st_size;
    if (size_ < kSmallestPage) return false;
    cache_.assign(kCachedPages, Cached{});
    headerDamaged_ = false;
    headerRead_ = readHeader();
    if (!headerRead_) {
        const int guessed = guessPageSize();
        useLayout(guessed, guessed);
        pagesInHeader_ = 0;
        firstTrunk_ = 0;
        encoding_ = 1;
    }
    return pageSize_ != 0 && pageCount_ > 0;
}

void SqlitePages::useLayout(int size, int usable) {
    pageSize_ = size;
    usable_ = usable;
    pageCount_ = size == 0 ? 0 : quint32(std::min<qint64>(size_ / size, 0xfffffffe));
    // Pages read under other values are no pages of these.
    for (Cached& slot : cache_) slot = Cached{};
}

namespace {

std::function<bool(qint64)>& readFault() {
    static std::function<bool(qint64)> fault;
    return fault;
}

}  // namespace

void SqlitePages::setReadFaultForTesting(std::function<bool(qint64 offset)> fault) {
    readFault() = std::move(fault);
}

QByteArray SqlitePages::read(qint64 offset, qint64 length) const {
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 got = 0;
    while (got < length) {
        const bool faulted = readFault() && readFault()(offset + got);
        if (faulted) errno = EIO;
        const ssize_t n = faulted ? -1
                                  : ::pread(file_.handle(), bytes.data() + got,
                                            size_t(length - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && readError_ == 0) readError_ = errno;
        if (n <= 0) break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

bool SqlitePages::changed() const {
    struct stat info {};
    return shortRead_ || ::fstat(file_.handle(), &info) != 0 || info.st_size != size_;
}

bool SqlitePages::readHeader() {
    const QByteArray header = read(0, kHeaderSize);
    if (header.size() < kHeaderSize) return false;
    const auto* data = reinterpret_cast<const uchar*>(header.constData());
    static const char kMagic[] = "SQLite format 3";
    const bool magic = std::memcmp(data, kMagic, sizeof kMagic) == 0;
    // Each field is taken on its own: a damaged one (the payload fractions, say, which SQLite
    // refuses, or a byte of the magic text) does not make the others, the freelist's among
    // them, unreadable.
    const quint32 encoding = be32(data + 56);
    encoding_ = encoding >= 1 && encoding <= 3 ? int(encoding) : 1;
    // The page count in the header holds only while the change counter it was written with does.
    pagesInHeader_ = be32(data + 92) == be32(data + 24) ? be32(data + 28) : 0;
    firstTrunk_ = be32(data + 32);
    int size = be16(data + 16) == 1 ? kLargestPage : int(be16(data + 16));
    int reserved = data[20];
    if (size < kSmallestPage || size > kLargestPage || (size & (size - 1)) != 0) {
        // Without its magic text either, these bytes are no header at all.
        if (!magic) return false;
        headerDamaged_ = true;
        size = guessPageSize();
        if (size == 0) return false;
    }
    if (size - reserved < 480) {
        headerDamaged_ = true;
        reserved = 0;
    }
    useLayout(size, size - reserved);
    settleLayout(data[20]);
    return true;
}

// The header's values stand unless the pages fail under them far more widely than one damaged
// page would make them. Under a wrong size, the schema's roots and their children fall where no
// page of their kind is, or their keys are out of order; under a wrong reserved count, the rows
// at the pages' ends do not fit. Yet in a store of a few tables the handful of pages looked at
// can all read under a larger size by chance, under the header's too, or all but one damaged
// page. So other values are taken only where every page looked at reads under them and the
// tables' trees reach more pages under them than under the header's: where the schema's own
// page or more than one page failed under the header's, more; else more than twice as many.
void SqlitePages::settleLayout(int headerReserved) {
    const int size = pageSize_;
    const int usable = usable_;
    // Links followed under values that are not kept tell nothing of the file's end.
    const quint32 pastEnd = linkedPastEnd_;
    const bool shortRead = shortRead_;
    const Fit header = fitOf(size, usable, true);
    const bool wide = !header.schemaPage || header.failed.size() > 1;
    qint64 most = wide ? header.reach : 2 * header.reach;
    int bestSize = size;
    int bestUsable = usable;
    QList<int> reservedCounts{headerReserved};
    if (headerReserved != 0) reservedCounts.append(0);
    for (int candidate = kSmallestPage; candidate <= kLargestPage; candidate *= 2)
        for (const int reserved : reservedCounts) {
            const int room = candidate - reserved;
            if (room < 480 || (candidate == size && room == usable)) continue;
            const Fit fit = fitOf(candidate, room, true);
            if (!fit.failed.isEmpty() || fit.good < kLeastFit || fit.reach <= most) continue;
            most = fit.reach;
            bestSize = candidate;
            bestUsable = room;
        }
    headerDamaged_ = headerDamaged_ || bestSize != size || bestUsable != usable;
    linkedPastEnd_ = pastEnd;
    shortRead_ = shortRead;
    useLayout(bestSize, bestUsable);
}

SqlitePages::Fit SqlitePages::fitOf(int size, int usable, bool reach) {
    useLayout(size, usable);
    Fit fit;
    if (pageCount_ == 0) {
        fit.failed.insert(1);
        return fit;
    }
    const Tree schema = tableTree(1);
    for (const quint32 page : schema.unreadable) fit.failed.insert(page);
    const auto reached = [&fit, reach](const Tree& tree) {
        if (reach) fit.reach += tree.pages.size() - tree.unreadable.size();
    };
    reached(schema);
    fit.schemaPage = kind(1) == PageKind::TableInterior && !schema.unreadable.contains(1);
    for (const quint32 leaf : schema.leaves) {
        LeafDamage damage;
        const std::optional<QList<Row>> rows = leafRows(leaf, {}, &damage);
        if (!rows || damage.skipped > 0 || !damage.pages.isEmpty()) {
            fit.failed.insert(leaf);
            continue;
        }
        ++fit.good;
        fit.schemaPage = fit.schemaPage || leaf == 1;
        for (const Row& row : *rows) {
            const QList<Value>& v = row.values;
            if (v.size() != 5 || v[0].type != Value::Type::Text ||
                v[3].type != Value::Type::Integer) {
                fit.failed.insert(leaf);
                continue;
            }
            const QString type = text(v[0]);
            // Views and triggers have no pages.
            if (v[3].integer < 1 || v[3].integer > 0xffffffffLL ||
                (type != QLatin1String("table") && type != QLatin1String("index")))
                continue;
            fitRoot(quint32(v[3].integer), type == QLatin1String("table"), fit);
            if (reach && type == QLatin1String("table")) reached(tableTree(quint32(v[3].integer)));
        }
    }
    return fit;
}

void SqlitePages::fitRoot(quint32 root, bool table, Fit& fit) const {
    // A few children tell a wrong page size as surely as all of them, at the cost of a few reads.
    constexpr int kChildrenLooked = 8;
    const QByteArray bytes = page(root);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const Layout l = bytes.isEmpty() ? Layout{} : layoutOf(p, root, pageSize_, usable_);
    const bool leaf = l.kind == (table ? PageKind::TableLeaf : PageKind::IndexLeaf);
    const bool inner = l.kind == (table ? PageKind::TableInterior : PageKind::IndexInterior);
    if (!leaf && !inner) {
        fit.failed.insert(root);
        return;
    }
    ++fit.good;
    if (!table) return;
    const auto rowsRead = [this](quint32 number) {
        LeafDamage damage;
        const std::optional<QList<Row>> rows = leafRows(number, {}, &damage);
        return rows && damage.skipped == 0 && damage.pages.isEmpty();
    };
    if (leaf) {
        if (rowsRead(root))
            ++fit.good;
        else
            fit.failed.insert(root);
        return;
    }
    qint64 below = std::numeric_limits<qint64>::min();
    for (int i = 0; i < std::min(l.cells, kChildrenLooked); ++i) {
        const uchar* cell = p + cellOffset(p, l, i);
        const quint32 child = be32(cell);
        quint64 key = 0;
        if (varint(cell + 4, p + usable_, key) == 0) {
            fit.failed.insert(root);
            return;
        }
        const std::optional<std::pair<qint64, qint64>> keys = keyRange(child);
        const bool fits = keys && (i == 0 || keys->first > below) && keys->second <= qint64(key) &&
                          (kind(child) == PageKind::TableInterior || rowsRead(child));
        if (fits)
            ++fit.good;
        else
            fit.failed.insert(child);
        below = qint64(key);
    }
}

std::optional<std::pair<qint64, qint64>> SqlitePages::keyRange(quint32 number) const {
    const QByteArray bytes = page(number);
    if (bytes.isEmpty()) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const Layout l = layoutOf(p, number, pageSize_, usable_);
    const bool inner = l.kind == PageKind::TableInterior;
    if ((!inner && l.kind != PageKind::TableLeaf) || l.cells == 0) return std::nullopt;
    const uchar* end = p + usable_;
    const auto keyAt = [&](int i) -> std::optional<qint64> {
        const uchar* cell = p + cellOffset(p, l, i);
        quint64 value = 0;
        // A leaf's cell starts with its payload's size, an inner page's with its child.
        const int skip = inner ? 4 : varint(cell, end, value);
        if (skip == 0 || varint(cell + skip, end, value) == 0) return std::nullopt;
        return qint64(value);
    };
    const std::optional<qint64> first = keyAt(0);
    const std::optional<qint64> last = keyAt(l.cells - 1);
    if (!first || !last || *first > *last) return std::nullopt;
    return std::pair(*first, *last);
}

// The page size under which most pages of the file read as well-formed b-tree pages: under a
// wrong one, page boundaries fall where no page header is, or cell pointers point past the page.
int SqlitePages::guessPageSize() const {
    int best = 0;
    qint64 bestPages = 0;
    for (int size = kSmallestPage; size <= kLargestPage; size *= 2) {
        qint64 good = 0;
        eachPageKind(size, size, size_ / size, [&good](qint64, PageKind kind) {
            if (kind != PageKind::Missing && kind != PageKind::Other) ++good;
        });
        if (good > bestPages) {
            bestPages = good;
            best = size;
        }
    }
    return best;
}

QByteArray SqlitePages::page(quint32 number) const {
    if (number < 1 || number > pageCount_ || cache_.empty()) return {};
    Cached& slot = cache_[number % cache_.size()];
    if (slot.number == number && !slot.bytes.isEmpty()) return slot.bytes;
    QByteArray bytes = read(qint64(number - 1) * pageSize_, pageSize_);
    if (bytes.size() != pageSize_) {
        // The file is shorter than when it was opened: the page is gone, not damaged.
        shortRead_ = true;
        return {};
    }
    slot = {number, bytes};
    return bytes;
}

SqlitePages::Layout SqlitePages::layout(quint32 number) const {
    const QByteArray p = page(number);
    if (p.isEmpty()) return {};
    return layoutOf(reinterpret_cast<const uchar*>(p.constData()), number, pageSize_, usable_);
}

SqlitePages::Layout SqlitePages::layoutOf(const uchar* p, quint32 number, int pageSize,
                                          int usable) {
    Layout out;
    if (number < 1 || usable > pageSize) return out;
    out.kind = PageKind::Other;
    const int at = number == 1 ? kHeaderSize : 0;
    PageKind kind = PageKind::Other;
    switch (p[at]) {
        case 2:
            kind = PageKind::IndexInterior;
            break;
        case 5:
            kind = PageKind::TableInterior;
            break;
        case 10:
            kind = PageKind::IndexLeaf;
            break;
        case 13:
            kind = PageKind::TableLeaf;
            break;
        default:
            return out;
    }
    const bool interior = kind == PageKind::IndexInterior || kind == PageKind::TableInterior;
    const int headerSize = interior ? 12 : 8;
    const int cells = int(be16(p + at + 3));
    const int contentStart = be16(p + at + 5) == 0 ? kLargestPage : int(be16(p + at + 5));
    const int pointersEnd = at + headerSize + 2 * cells;
    if (pointersEnd > contentStart || contentStart > usable) return out;
    const int freeblock = int(be16(p + at + 1));
    if (freeblock != 0 && (freeblock < pointersEnd || freeblock > usable - 4)) return out;
    if (p[at + 7] > 60) return out;
    // A right child past the end of the file is a page the file lost, not a wrong layout.
    if (interior && be32(p + at + 8) < 2) return out;
    for (int i = 0; i < cells; ++i) {
        const int cell = int(be16(p + at + headerSize + 2 * i));
        if (cell < contentStart || cell > usable - kSmallestCell) return out;
    }
    out.kind = kind;
    out.headerAt = at;
    out.cells = cells;
    return out;
}

int SqlitePages::cellOffset(const uchar* p, const Layout& layout, int cell) const {
    const bool interior =
        layout.kind == PageKind::IndexInterior || layout.kind == PageKind::TableInterior;
    return int(be16(p + layout.headerAt + (interior ? 12 : 8) + 2 * cell));
}

SqlitePages::PageKind SqlitePages::kind(quint32 number) const { return layout(number).kind; }

SqlitePages::Link SqlitePages::link(quint32 to) const {
    if (to >= 1 && to <= pageCount_) return Link::Page;
    // Past the end of a file whose header counts no more pages than it holds, a link is damage.
    if (to == 0 || (pagesInHeader_ != 0 && pagesInHeader_ <= pageCount_)) return Link::None;
    linkedPastEnd_ = std::max(linkedPastEnd_, to);
    return Link::PastEnd;
}

std::optional<std::pair<quint32, quint32>> SqlitePages::lostEnd() const {
    if (linkedPastEnd_ == 0) return std::nullopt;
    return std::pair(pageCount_ + 1, pagesInHeader_ > pageCount_ ? pagesInHeader_ : linkedPastEnd_);
}

std::vector<SqlitePages::PageKind> SqlitePages::kinds() const {
    std::vector<PageKind> out(pageCount_, PageKind::Missing);
    if (!eachPageKind(pageSize_, usable_, pageCount_,
                      [&out](qint64 page, PageKind kind) { out[size_t(page - 1)] = kind; }))
        shortRead_ = true;
    return out;
}

bool SqlitePages::linkShaped(quint32 number) const {
    const QByteArray bytes = page(number);
    if (bytes.isEmpty()) return false;
    // A trunk's first field is its link to the next trunk, as an overflow page's is to the next
    // page of its chain: whatever passes as a trunk passes as an overflow page.
    const quint32 next = be32(reinterpret_cast<const uchar*>(bytes.constData()));
    return next == 0 || next <= pageCount_;
}

bool SqlitePages::eachPageKind(int size, int usable, qint64 pages,
                               const std::function<void(qint64, PageKind)>& each) const {
    bool whole = true;
    // A stretch of whole pages at a time: a read per page of 512 bytes would be slow.
    const qint64 perRead = std::max<qint64>(1, kGuessRead / size);
    for (qint64 first = 1; first <= pages; first += perRead) {
        const qint64 asked = std::min(perRead, pages - first + 1) * size;
        const QByteArray stretch = read((first - 1) * size, asked);
        if (stretch.size() < asked) whole = false;
        const auto* bytes = reinterpret_cast<const uchar*>(stretch.constData());
        for (qint64 i = 0; (i + 1) * size <= stretch.size(); ++i)
            each(first + i, layoutOf(bytes + i * size, quint32(first + i), size, usable).kind);
    }
    return whole;
}

std::optional<QList<SqlitePages::Row>> SqlitePages::leafRows(
    quint32 number, const std::function<bool(qint64)>& wanted, LeafDamage* damage) const {
    const QByteArray leaf = page(number);
    if (leaf.isEmpty()) return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(leaf.constData());
    const Layout l = layoutOf(p, number, pageSize_, usable_);
    if (l.kind != PageKind::TableLeaf) return std::nullopt;
    const uchar* end = p + usable_;
    const qint64 overflowRoom = usable_ - 4;
    // The longest payload that could lie in this file: a page's worth on the leaf, the rest in
    // overflow pages of which the file has at most pageCount_.
    const quint64 longest = quint64(usable_) + quint64(pageCount_) * quint64(overflowRoom);
    const auto broken = [damage](quint32 page) {
        if (damage && !damage->pages.contains(page)) damage->pages.append(page);
    };
    QList<Row> rows;
    int left = 0;
    for (int i = 0; i < l.cells; ++i) {
        ++left;
        const uchar* cell = p + cellOffset(p, l, i);
        quint64 size = 0;
        quint64 rowid = 0;
        const int sizeBytes = varint(cell, end, size);
        if (sizeBytes == 0) continue;
        const int rowidBytes = varint(cell + sizeBytes, end, rowid);
        if (rowidBytes == 0 || size > longest) continue;
        const uchar* payload = cell + sizeBytes + rowidBytes;
        // How much of the payload stays on the page, by the format's rule for table leaves.
        const qint64 most = usable_ - 35;
        const qint64 least = (qint64(usable_) - 12) * 32 / 255 - 23;
        qint64 local = qint64(size);
        if (qint64(size) > most) {
            const qint64 k = least + (qint64(size) - least) % overflowRoom;
            local = k <= most ? k : least;
        }
        const bool overflows = local < qint64(size);
        if ((payload - p) + local + (overflows ? 4 : 0) > usable_) continue;
        const bool skipped = wanted && !wanted(qint64(rowid));
        // A row left out has its chain followed only where its damage is asked for.
        if (skipped && (!overflows || !damage)) {
            --left;
            continue;
        }

        std::optional<QList<Value>> values;
        quint32 brokenAt = 0;
        if (!overflows) {
            values = decodeRecord(payload, local, qint64(size));
        } else {
            // Grown page by page, so no more is allocated than the chain really holds; a row
            // left out takes none of its bytes.
            QByteArray bytes;
            if (!skipped) bytes.append(reinterpret_cast<const char*>(payload), local);
            qint64 remaining = qint64(size) - local;
            quint32 from = number;
            quint32 next = be32(payload + local);
            QSet<quint32> chain;
            QList<quint32> inOrder;
            const auto breaks = [&](quint32 at) {
                brokenAt = at;
                broken(at);
            };
            while (remaining > 0) {
                const Link to = link(next);
                // A link into the file's lost end is no damage of the page it is on.
                if (to == Link::PastEnd) break;
                if (to == Link::None || next < 2 || chain.contains(next)) {
                    breaks(from);
                    break;
                }
                const QByteArray overflowPage = page(next);
                if (overflowPage.isEmpty()) break;
                const auto* over = reinterpret_cast<const uchar*>(overflowPage.constData());
                const quint32 after = be32(over);
                const bool last = remaining <= overflowRoom;
                // A page whose own link does not fit the chain is not the page the chain had.
                if (last ? after != 0 : after < 2) {
                    breaks(next);
                    break;
                }
                const qint64 take = std::min(remaining, overflowRoom);
                if (!skipped) bytes.append(reinterpret_cast<const char*>(over + 4), take);
                remaining -= take;
                chain.insert(next);
                inOrder.append(next);
                from = next;
                next = after;
            }
            if (damage) {
                LeafDamage::Chain followed{
                    qint64(rowid), inOrder, local, valueEnds(payload, local), {}};
                if (const std::optional<QList<Value>> head =
                        decodeRecord(payload, local, qint64(size));
                    head && !head->isEmpty() && head->first().type == Value::Type::Text)
                    followed.first = text(head->first());
                damage->chains.append(std::move(followed));
            }
            if (skipped) {
                --left;
                continue;
            }
            values = decodeRecord(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(),
                                  qint64(size));
        }
        if (!values) continue;
        rows.append({qint64(rowid), std::move(*values), brokenAt});
        --left;
    }
    if (damage) damage->skipped = left;
    return rows;
}

QList<qint64> SqlitePages::valueEnds(const uchar* bytes, qint64 available) {
    QList<qint64> ends;
    quint64 headerSize = 0;
    const int first = varint(bytes, bytes + available, headerSize);
    if (first == 0 || headerSize > quint64(available)) return ends;
    qint64 end = qint64(headerSize);
    for (const uchar* at = bytes + first; at < bytes + headerSize;) {
        quint64 type = 0;
        const int length = varint(at, bytes + headerSize, type);
        const std::optional<quint64> size = valueSize(type);
        if (length == 0 || !size) return {};
        end += qint64(*size);
        ends.append(end);
        at += length;
    }
    return ends;
}

std::optional<QList<SqlitePages::Value>> SqlitePages::decodeRecord(const uchar* bytes,
                                                                   qint64 available, qint64 size) {
    if (available > size || available < 1) return std::nullopt;
    quint64 headerSize = 0;
    const int first = varint(bytes, bytes + available, headerSize);
    if (first == 0 || headerSize < quint64(first) || headerSize > quint64(available))
        return std::nullopt;
    const uchar* headerEnd = bytes + headerSize;
    QList<quint64> types;
    quint64 body = 0;
    for (const uchar* at = bytes + first; at < headerEnd;) {
        quint64 type = 0;
        const int length = varint(at, headerEnd, type);
        if (length == 0) return std::nullopt;
        const std::optional<quint64> bytesOf = valueSize(type);
        if (!bytesOf || *bytesOf > quint64(size)) return std::nullopt;
        body += *bytesOf;
        if (body > quint64(size)) return std::nullopt;
        types.append(type);
        at += length;
    }
    if (headerSize + body != quint64(size)) return std::nullopt;

    QList<Value> values;
    values.reserve(types.size());
    qint64 offset = qint64(headerSize);
    for (const quint64 type : types) {
        const qint64 length = qint64(*valueSize(type));
        Value value;
        if (offset + length > available) {
            value.type = Value::Type::Lost;
        } else {
            const uchar* v = bytes + offset;
            if (type == 0) {
                value.type = Value::Type::Null;
            } else if (type <= 6) {
                value.type = Value::Type::Integer;
                value.integer = signedInteger(v, int(length));
            } else if (type == 7) {
                quint64 raw = 0;
                for (int i = 0; i < 8; ++i) raw = raw << 8 | v[i];
                value.type = Value::Type::Real;
                std::memcpy(&value.real, &raw, sizeof raw);
            } else if (type == 8 || type == 9) {
                value.type = Value::Type::Integer;
                value.integer = type == 9 ? 1 : 0;
            } else {
                value.type = type % 2 == 0 ? Value::Type::Blob : Value::Type::Text;
                value.bytes = QByteArray(reinterpret_cast<const char*>(v), length);
            }
            value.zeroed = length > 0 && std::all_of(v, v + length, [](uchar b) { return b == 0; });
        }
        values.append(std::move(value));
        offset += length;
    }
    return values;
}

SqlitePages::Tree SqlitePages::tableTree(quint32 root) const {
    Tree tree;
    // A root past the file's end went with it.
    if (const Link to = link(root); to != Link::Page) {
        tree.pastEnd = to == Link::PastEnd;
        return tree;
    }
    std::vector<std::pair<quint32, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [number, depth] = pending.back();
        pending.pop_back();
        if (tree.pages.contains(number)) continue;
        tree.pages.insert(number);
        const QByteArray bytes = page(number);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        const Layout l = bytes.isEmpty() ? Layout{} : layoutOf(p, number, pageSize_, usable_);
        if (l.kind == PageKind::TableLeaf) {
            tree.leaves.append(number);
            continue;
        }
        if (l.kind != PageKind::TableInterior || depth >= kDeepestTree) {
            tree.unreadable.append(number);
            continue;
        }
        // Right-most first onto the stack, so the leaves come out in key order. A child past
        // the file's end went with it; one that names no page tells of this page's damage.
        bool linksHold = true;
        const auto child = [&](quint32 next) {
            const Link to = this->link(next);
            if (to == Link::Page && next >= 2)
                pending.emplace_back(next, depth + 1);
            else if (to == Link::PastEnd)
                tree.pastEnd = true;
            else
                linksHold = false;
            if (to == Link::Page && next == 1) tree.toFirstPage = true;
        };
        child(be32(p + l.headerAt + 8));
        for (int i = l.cells - 1; i >= 0; --i) child(be32(p + cellOffset(p, l, i)));
        if (!linksHold) tree.unreadable.append(number);
    }
    return tree;
}

QSet<quint32> SqlitePages::freePages() const {
    QSet<quint32> free;
    if (!headerRead_) return free;
    QSet<quint32> trunks;
    for (quint32 trunk = firstTrunk_;
         trunk >= 2 && trunk <= pageCount_ && !trunks.contains(trunk);) {
        trunks.insert(trunk);
        free.insert(trunk);
        const QByteArray bytes = page(trunk);
        if (bytes.isEmpty()) break;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        const quint32 leaves = be32(p + 4);
        if (leaves > quint32(usable_ - 8) / 4) break;
        for (quint32 i = 0; i < leaves; ++i)
            if (const quint32 leaf = be32(p + 8 + 4 * i); leaf >= 2 && leaf <= pageCount_)
                free.insert(leaf);
        trunk = be32(p);
    }
    return free;
}

SqlitePages::FreeList SqlitePages::freeList() const {
    FreeList list;
    if (!headerRead_) return list;
    // The header's count of free pages, trunks included.
    const QByteArray first = page(1);
    if (first.size() < 100) return list;
    const quint32 counted = be32(reinterpret_cast<const uchar*>(first.constData()) + 36);
    quint32 trunk = firstTrunk_;
    quint32 last = 0;
    bool broke = false;
    // The chain went on past the file's end: its last trunk in the file is whole.
    bool cut = false;
    // Pages the chain lists, those past the file's end included.
    quint64 listed = 0;
    QSet<quint32> trunks;
    while (trunk != 0) {
        const Link to = link(trunk);
        if (to == Link::PastEnd) {
            cut = true;
            broke = true;
            break;
        }
        if (to == Link::None || trunk < 2 || trunks.contains(trunk)) {
            broke = true;
            break;
        }
        trunks.insert(trunk);
        const QByteArray bytes = page(trunk);
        if (bytes.isEmpty()) {
            // Gone since the file was opened: not a page that tells of damage.
            broke = true;
            cut = true;
            break;
        }
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        const quint32 leaves = be32(p + 4);
        const quint32 next = be32(p);
        if (leaves > quint32(usable_ - 8) / 4 || next == 1) {
            list.damaged.append(trunk);
            broke = true;
            break;
        }
        list.pages.insert(trunk);
        ++listed;
        for (quint32 i = 0; i < leaves; ++i) {
            const quint32 leaf = be32(p + 8 + 4 * i);
            const Link to = link(leaf);
            if (to == Link::Page && leaf >= 2) {
                list.pages.insert(leaf);
                ++listed;
            } else if (to == Link::PastEnd) {
                ++listed;
            } else {
                broke = true;
            }
        }
        last = trunk;
        trunk = next;
    }
    list.whole = !broke && listed == counted;
    // A chain that ended early ended at a trunk whose link or count did not hold.
    if (!list.whole && !cut && list.damaged.isEmpty() && last != 0) list.damaged.append(last);
    return list;
}

QString SqlitePages::text(const Value& value) const {
    if (encoding_ == 1) return QString::fromUtf8(value.bytes);
    QStringDecoder decode(encoding_ == 2 ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return decode(value.bytes);
}

}  // namespace platform
