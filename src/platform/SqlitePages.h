#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// A reader of SQLite's documented file format, for what SQL cannot reach in a damaged file: the
// header, table b-trees and the rows on their leaf pages, overflow chains and the freelist.
// Debian's SQLite has no page-reading virtual table, so this reads the bytes itself.
//
// The file is trusted for nothing: every page number, offset and length is checked against the
// file before it is used, trees and chains visit a page at most once, and no buffer is sized
// from a length the file gives beyond what the file could hold. A page that does not check out
// reads as nothing, never as a guess. It only reads; the file is opened read-only.
//
// Another process may cut or extend the file while it is read: every page is read into memory
// of its own at the time it is needed (never mapped, where a page the file no longer has would
// end the program), a page the file no longer holds reads as missing, and changed() tells that
// the file is not the one that was opened.
class SqlitePages {
public:
    SqlitePages() = default;
    SqlitePages(const SqlitePages&) = delete;
    SqlitePages& operator=(const SqlitePages&) = delete;

    // One value of a record as stored.
    struct Value {
        enum class Type { Null, Integer, Real, Text, Blob, Lost };
        Type type = Type::Null;
        qint64 integer = 0;
        double real = 0;
        // Text in the file's encoding, or a blob.
        QByteArray bytes;
        // The type says the value takes bytes, and every one of them is zero: SQLite writes
        // 0 and 0.0 in no bytes at all, and no text the program keeps is made of NULs, so the
        // bytes are those of a zeroed sector, not a value.
        bool zeroed = false;
    };

    // One row of a table leaf page.
    struct Row {
        qint64 rowid = 0;
        // The record's values in column order; those whose bytes lie in an overflow page that
        // does not read are Lost.
        QList<Value> values;
        // The page at which the record's overflow chain broke (LeafDamage::pages); 0 when it
        // did not.
        quint32 brokenAt = 0;
    };

    enum class PageKind : quint8 {
        Missing,
        Other,
        IndexInterior,
        TableInterior,
        IndexLeaf,
        TableLeaf
    };

    // Opens the file at `path`; false when it cannot be opened or read (readError() then gives
    // the system's reason, where it was the system's), or holds not one whole page. The
    // page size and the bytes reserved at each page's end are the header's unless the pages
    // read under other values far more widely: every page looked at (the schema's, the roots it
    // names and their first children) reads under those, and the tables' trees reach more pages
    // under them than under the header's, more than twice as many where no more than one
    // damaged page failed under the header's; then those. Where the header does not read, the
    // page size the pages fit best.
    bool open(const QString& path);

    // The header reads as SQLite's: its magic text is there, or its page size is one of the
    // format's. Its fields are then read each on its own, so one damaged field (a byte of the
    // magic text among them) does not lose the others (the freelist's, say).
    bool headerRead() const { return headerRead_; }
    // The header's page size or reserved bytes are not those under which the pages read.
    bool headerDamaged() const { return headerDamaged_; }
    int pageSize() const { return pageSize_; }
    // The bytes at each page's end that hold no b-tree content.
    int reserved() const { return pageSize_ - usable_; }
    // Whole pages in the file, numbered from 1.
    quint32 pageCount() const { return pageCount_; }
    // Pages the header says the file has; 0 when the header does not read or does not say.
    quint32 pagesInHeader() const { return pagesInHeader_; }

    // What the page's b-tree header says it is, when its layout checks out.
    PageKind kind(quint32 page) const;
    // What reading a leaf's rows found wrong.
    struct LeafDamage {
        // Cells that did not decode, left out.
        int skipped = 0;
        // Pages at which an overflow chain of a row broke: the leaf itself where a row's link
        // names no page, or the overflow page whose own link does not fit the chain. A link to a
        // page past the file's end names none (linkedPastEnd()).
        QList<quint32> pages;
        // The overflow chain of each row that has one, as far as it was followed: its pages in
        // order, each holding the payload's bytes from `local` + its place times
        // overflowRoom(); where each of the record's values ends in the payload, as the record's
        // header on the leaf says; and its first value (the name), where it lies on the leaf.
        struct Chain {
            qint64 rowid = 0;
            QList<quint32> pages;
            qint64 local = 0;
            QList<qint64> ends;
            QString first;
        };
        QList<Chain> chains;
    };
    // The payload's bytes an overflow page holds.
    int overflowRoom() const { return usable_ - 4; }
    // The rows of a table leaf page; none when the page is no well-formed table leaf. A row for
    // which `wanted(rowid)` is false is left out before its values are read; given `damage`,
    // the links of its overflow chain are still followed, so that a chain that breaks is told
    // whoever reads the row.
    std::optional<QList<Row>> leafRows(quint32 page, const std::function<bool(qint64)>& wanted = {},
                                       LeafDamage* damage = nullptr) const;

    // The table tree under `root`, as far as it reads.
    struct Tree {
        QList<quint32> leaves;
        // Pages the tree points to that are no page of a table tree, and inner pages whose link
        // names no page; a link past the file's end names none (linkedPastEnd()).
        QList<quint32> unreadable;
        // Every page reached, leaves and unreadable ones included.
        QSet<quint32> pages;
        // An inner page links to page 1, the schema's root: SQLite reads the schema's rows
        // there as rows of this tree. The inner page is among `unreadable`.
        bool toFirstPage = false;
        // The root or a page the tree links to lay past the file's end, lost with it.
        bool pastEnd = false;
    };
    Tree tableTree(quint32 root) const;

    // The pages on the freelist, as far as its trunk pages read; none when the header does not
    // read.
    QSet<quint32> freePages() const;

    // The freelist and whether it read whole: its chain of trunk pages ended where it should
    // and held as many pages as the header says. `damaged` holds the trunk page the chain broke
    // at, where one did.
    struct FreeList {
        QSet<quint32> pages;
        bool whole = false;
        QList<quint32> damaged;
    };
    FreeList freeList() const;

    // The pages past the file's end lost with it, first and last, as far as the links read so
    // far (a tree's, an overflow chain's, the freelist's) tell: none unless a page the file
    // holds still points past its end and the header counts more pages than the file holds
    // (or does not say). A header's page count alone says nothing: one damaged byte raises it.
    std::optional<std::pair<quint32, quint32>> lostEnd() const;

    // The kind of every page, index 0 being page 1, read in stretches of many pages.
    std::vector<PageKind> kinds() const;

    // Whether the page, no b-tree page, has the shape of the format's other pages: an overflow
    // page or a freelist trunk, whose first four bytes link to a page of the file or are 0. A
    // zeroed page has it; noise almost never does. A page the file no longer holds has none.
    bool linkShaped(quint32 page) const;

    // The file changed since it was opened: a page came up short when it was read, or the file
    // is now longer or shorter. What was read from it then need not belong together.
    bool changed() const;

    // The system's error (an errno value) of the first read the system failed, 0 when none did.
    // A page it failed to read is no damage of the file.
    int readError() const { return readError_; }
    // For tests: asked before each read of a file with the offset it reads at; true fails the
    // read as a failing drive does (EIO). Empty removes it.
    static void setReadFaultForTesting(std::function<bool(qint64 offset)> fault);

    // A text value as a string, in the file's text encoding.
    QString text(const Value& value) const;

    // The record format on its own: the values of a record whose first `available` bytes of
    // `size` are at hand; none when its header does not add up to `size`.
    static std::optional<QList<Value>> decodeRecord(const uchar* bytes, qint64 available,
                                                    qint64 size);
    // Where each value of the record whose first `available` bytes are at `bytes` ends, as its
    // header tells; none when the header does not read there.
    static QList<qint64> valueEnds(const uchar* bytes, qint64 available);

private:
    struct Layout {
        PageKind kind = PageKind::Missing;
        int headerAt = 0;
        int cells = 0;
    };
    // The layout of a page of `pageSize` bytes at `p`, whose number is `number`.
    static Layout layoutOf(const uchar* p, quint32 number, int pageSize, int usable);
    Layout layout(quint32 number) const;
    // The page's bytes as the file holds them now; empty when the file no longer has them all.
    QByteArray page(quint32 number) const;
    // Up to `length` bytes at `offset`, as many as the file has there.
    QByteArray read(qint64 offset, qint64 length) const;
    // What a link names: a page of the file (checked by the caller for being page 1), a page
    // past its end where the file was cut short (noted for lostEnd()), or nothing a sound page
    // would name.
    enum class Link { Page, PastEnd, None };
    Link link(quint32 to) const;
    int cellOffset(const uchar* page, const Layout& layout, int cell) const;
    bool readHeader();
    int guessPageSize() const;
    // How well the pages read as pages of `size` bytes, `usable` of them the page's own: pages
    // of the schema and of the trees it names, their roots and the first children of each,
    // read as b-tree pages of their kind, keys in order and rows whole (good, counted), or not
    // (the pages that failed); whether the schema's own page, page 1, reads so; and, given
    // `reach`, how many pages the schema's tree and the tables' trees reach that read as theirs.
    struct Fit {
        int good = 0;
        QSet<quint32> failed;
        bool schemaPage = false;
        qint64 reach = 0;
    };
    Fit fitOf(int size, int usable, bool reach);
    void useLayout(int size, int usable);
    // Checks the tree page `page`, a root of a table (or of an index), and for a table's
    // interior root its first children, into `fit`.
    void fitRoot(quint32 page, bool table, Fit& fit) const;
    // The first and last keys of the table page `page`; none when a cell does not read.
    std::optional<std::pair<qint64, qint64>> keyRange(quint32 page) const;
    // Picks the page size and reserved bytes under which the pages read, where the header's
    // do not.
    void settleLayout(int headerReserved);
    // Reads the file's first `pages` pages of `size` bytes (`usable` of them the page's own) a
    // stretch at a time and hands each page's number and kind to `each`; false when a read came
    // short of the stretch asked for.
    bool eachPageKind(int size, int usable, qint64 pages,
                      const std::function<void(qint64, PageKind)>& each) const;

    QFile file_;
    qint64 size_ = 0;
    // A page read comes up short.
    mutable bool shortRead_ = false;
    mutable quint32 linkedPastEnd_ = 0;
    mutable int readError_ = 0;
    // The pages read last, each in the slot its number falls in: a page is read again and again
    // in a row (its kind, then its rows), trees and overflow chains go back to their parents.
    struct Cached {
        quint32 number = 0;
        QByteArray bytes;
    };
    mutable std::vector<Cached> cache_;
    bool headerRead_ = false;
    bool headerDamaged_ = false;
    int pageSize_ = 0;
    int usable_ = 0;
    int encoding_ = 1;
    quint32 pageCount_ = 0;
    quint32 pagesInHeader_ = 0;
    quint32 firstTrunk_ = 0;
};

}  // namespace platform
