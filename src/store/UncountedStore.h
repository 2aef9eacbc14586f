#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "store/UncountedSales.h"

// The files of the list of uncounted sales (UncountedSales). The list is kept in parts, so that
// a change reads and writes only the parts it touches, however many years of moved and deleted
// periods the list holds:
// - "Revenue/.uncounted" (hidden, so the Sales window never lists it): "Quorvel uncounted 3
//   <number of lines after it> <SHA-256 of them, in hex>", then one line per year that has
//   parts;
// - "Revenue/.uncounted.d/<year>": "Quorvel uncounted parts of <year> <count> <SHA-256>", then
//   the names of that year's parts;
// - "Revenue/.uncounted.d/<part>": "Quorvel uncounted part <part> <count> <SHA-256>", then the
//   part's lines in the order of their keys. A part is named by the UTC date of the sales whose
//   lines it holds ("2026-12-05"), or by the period file whose moved-in and removed sales'
//   lines it holds ("12-05-2026", "12-2026").
// Every file is CR-ended lines and shows itself whole: one cut anywhere, emptied, changed in
// any byte or holding another file of the list does not read, nor does a listed file that is
// gone. A file no list names is none of the list's (a change that stopped before naming it) and
// is written over. The first file is made before any part, so parts without it tell a first
// file lost, never an empty list. A part left with no
// line is removed and no longer named. A list of an earlier form, one file that holds every
// line ("Quorvel uncounted 1" or "Quorvel uncounted 2"), is read whole, and written in parts at
// its next change.
class UncountedStore {
    struct Plan;

public:
    static QString folder();

    // The list's first file as it stands (nothing there, with no part in folder(), is a list
    // with no line); none, with why, when it cannot be read, does not read whole, or is gone
    // while folder() holds parts. A list of an earlier form is read of the sales `only` alone
    // when they are given.
    static std::optional<UncountedStore> open(QString* why = nullptr, const QStringList& only = {});
    // The list, or its lines of the sales asked, when the first file is of an earlier form.
    const std::optional<UncountedSales>& earlier() const { return earlier_; }

    // Reads the lines of the parts `parts` into `into`, of the sales `only` alone when given
    // (with every line not of a sale); false, with why, when one the list names cannot be read
    // or does not read whole. A part is read from its file once per store: it is kept for
    // check().
    bool read(const QSet<QString>& parts, UncountedSales& into, QString* why = nullptr,
              const QStringList& only = {});
    // Every part.
    bool readAll(UncountedSales& into, QString* why = nullptr);

    // A change worked out against the list before any of it lasts: what writing it leaves in
    // every file of the list it writes. Written under the journal lock held while it was
    // checked, so no file changed in between and none is read again.
    class Checked {
    public:
        // Why writing it would grow a part past UncountedSales::kMostWritten; none when it
        // would not.
        const std::optional<QString>& tooLarge() const;

    private:
        friend class UncountedStore;
        std::shared_ptr<const Plan> plan_;
    };
    // Reads whole every file of the list that writing `change` writes (the first file, the
    // lists of its years, its parts; a part this store read already is not read again) and
    // works out what each will hold. None, with why naming the file and the cause (gone, cut, a
    // byte changed, another part's copy, a read the system failed), when one does not read
    // whole: the change must then be refused before anything of it lasts.
    std::optional<Checked> check(const UncountedSales::Change& change, QString* why = nullptr);
    // Writes a checked change: the parts first, then the lists that name them, so a stop
    // between two files leaves every named file whole and the change, applied again, ends it.
    // `wrote` tells whether any file changed. False, with why naming the file, when one could
    // not be written.
    static bool write(const Checked& checked, bool* wrote = nullptr, QString* why = nullptr);
    // Checks `change` against the list as it stands and writes it: a journal's finish.
    static bool write(const UncountedSales::Change& change, bool* wrote = nullptr,
                      QString* why = nullptr);
    // The whole list replaced by `list`.
    static bool replace(const UncountedSales& list, bool* wrote = nullptr, QString* why = nullptr);
    // The files writing `change` may write: the first, and the parts it touches with their
    // years' lists (the folder they lie in when it is not there yet).
    static QStringList pathsOf(const UncountedSales::Change& change);

private:
    // A part as read: its bytes and its lines after its first, in the order of their keys; no
    // bytes when no list names it.
    struct Part {
        std::optional<QByteArray> bytes;
        QByteArray body;
    };
    // What a change does to a part: by key, the line that takes its place, or none to drop it.
    using Edits = QMap<QByteArray, std::optional<QByteArray>>;

    // Whether the first file is of the present form; else there is none, or an earlier one.
    bool present_ = false;
    QSet<QString> years_;
    std::optional<UncountedSales> earlier_;
    // The parts each year's file names, read once.
    QMap<QString, QSet<QString>> named_;
    // The parts read whole, each once: a change's check and its write use what the reading of
    // its sales' lines read.
    QMap<QString, Part> parts_;

    std::optional<QSet<QString>> partsOf(const QString& year, QString* why);
    // Whether a year's list names the part `name`; none, with why, when it cannot be told.
    std::optional<bool> named(const QString& name, QString* why);
    // With `into`, the lines are read into it; else the part is kept as it stands.
    std::optional<Part> part(const QString& name, QString* why, UncountedSales* into = nullptr,
                             const QSet<QByteArray>* only = nullptr);
    std::optional<Plan> plan(const QMap<QString, Part>& was, const QMap<QString, Edits>& now,
                             QString* why);
    std::optional<Plan> planOf(const UncountedSales::Change& change, QString* why);
    static std::optional<Plan> planWhole(const UncountedSales& list, bool replaceNamed,
                                         QString* why);
    static bool carry(const Plan& plan, bool* wrote, QString* why);
};
