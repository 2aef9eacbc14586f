#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace platform {
class Database;
}

// Reads inventory CSV text (InventoryCsv's format, or a spreadsheet's in the same column order)
// into the category tables: one new item per line, a missing category made on the way. The
// first line is the heading. Each line is added whole or not at all; a line that cannot be
// added is skipped with its reason and the lines around it are kept. Nothing is ever changed
// or removed.
class InventoryImport {
public:
    // How a file writes its amounts: the export's point convention ("." the decimal sign, ","
    // grouping) or the comma convention of many spreadsheets ("," the decimal sign, "."
    // grouping); blanks and apostrophes group in both. Unknown where the file does not show it.
    enum class Convention { Unknown, Point, Comma };

    struct Skipped {
        int line = 0;
        QString reason;
        // What the line held, named beside its number, where the reason alone does not say it:
        // both readings of an amount that reads two ways.
        QString detail;
    };
    // A number field that held no number on some lines; their items were imported with 0 in
    // it. A file may hold millions such: they are counted, and only the first few lines kept.
    struct Unread {
        // The field's column heading.
        QString field;
        int count = 0;
        // The first of those lines, up to kLinesNamed.
        QList<int> lines;
    };
    struct Outcome {
        int added = 0;
        QList<Skipped> skipped;
        // By field, in the order a line first held no number there.
        QList<Unread> unread;
        // The entries of the categories made, in the order the file first named them.
        QStringList newCategories;
        // Stopped by the user; what came before is kept.
        bool cancelled = false;
        int cancelledAtLine = 0;
        // The items added are saved.
        bool committed = false;
        // Why nothing of the import could be kept, "" when it ran.
        QString failure;
        // The lines where bytes that are not UTF-8 were read as Windows-1252.
        QList<int> windows1252Lines;
        // The convention the amounts were read in.
        Convention convention = Convention::Unknown;
    };

    // Asked now and then with how far the reading has come and how far it goes (characters of
    // a text, bytes of one kept as UTF-8); false stops the import there.
    using Progress = std::function<bool(qsizetype done, qsizetype total)>;
    // Makes the change permanent; false when it could not (it tells the user itself). Without
    // one the database's own commit is used.
    using Commit = std::function<bool()>;

    struct Decoded {
        // Empty where the text is kept as `utf8`.
        QString text;
        // The encoding it was read in, for the user: "UTF-8" or "Windows-1252".
        QString encoding;
        // The lines of a UTF-8 text that hold bytes that are not UTF-8, read as Windows-1252.
        QList<int> windows1252Lines;
        // The lines that hold a byte which is no character in either encoding.
        QList<int> unreadableLines;
        // Bytes that are UTF-8 throughout, the text from `utf8From` on (past a byte-order mark),
        // kept as they are (shared, not copied) in place of `text`: the import decodes their
        // lines as it reads them, so that a file's text is never held whole beside its bytes.
        QByteArray utf8;
        qsizetype utf8From = 0;

        // The text, whichever way it is kept.
        QString wholeText() const;
    };
    // The text of a file's bytes: UTF-8 (a leading byte-order mark left out), where a byte that
    // is not UTF-8 is read as Windows-1252; bytes without any UTF-8 character of more than one
    // byte are Windows-1252. None when they are no text: a NUL or another control character than
    // tab and the line and page ends. Bytes that are UTF-8 throughout are checked a piece at a
    // time and kept as they are.
    static std::optional<Decoded> decode(const QByteArray& bytes);

    // A number field read: the number after the program's currency symbol (`currency`) or any
    // other currency symbol or word ("$", "€", "EUR ", "Rs.", "S/."), or before one, with a sign
    // or in parentheses as a negative amount. The number is read in the file's `convention`;
    // where the file shows none, both as the export writes it and as `locale` writes it: where
    // only one reads it, that one; where both read it alike, that value; where they differ, it
    // is ambiguous. A blank field is 0.
    struct Amount {
        enum class Reading {
            Read,
            // The field holds no digit.
            NoNumber,
            // A comma that groups no thousands: a decimal comma, most likely.
            BadComma,
            // Other text beside the number than a currency.
            OtherText,
            // Past what a double holds.
            TooLarge,
            // Read as two amounts, `value` and `other`.
            Ambiguous,
            // Read only in the other convention than the file's, as `value`.
            OtherConvention,
        };
        Reading reading = Reading::Read;
        double value = 0;
        double other = 0;
        // The convention the field shows on its own: the one of the two that reads it where the
        // other does not; Unknown where both read it or neither does.
        Convention shows = Convention::Unknown;
    };
    // Whether `text` (its blanks taken off) starts with the program's own symbol `currency`
    // (its own blanks taken off alike), which an amount's reading then takes before anything
    // else, as the export writes it before everything else (readAmount); never a symbol holding
    // a digit, which could be the number's.
    static bool ownSymbolLeads(QStringView text, QStringView currency);
    static Amount readAmount(QStringView field, QStringView currency,
                             Convention convention = Convention::Unknown,
                             const QLocale& locale = QLocale());

    // The convention of a file's amounts, decided once from all of them: the one that more of
    // its amounts show on their own, Unknown where as many show each (none at all, say). The
    // export's files always show the point convention: every money field has two decimals after
    // a point. One pass over the text.
    static Convention conventionOf(const QString& text, QStringView currency);

    // Imports `text` and commits what was added, also after a cancel; the new categories'
    // entries are in the category list from then on. Amounts are read with the currency symbol
    // of the settings.
    static Outcome run(platform::Database& db, const QString& text, const Progress& progress = {},
                       const Commit& commit = {});
    // The same for a decoded file, whose lines that hold an unreadable byte are skipped.
    static Outcome run(platform::Database& db, const Decoded& decoded,
                       const Progress& progress = {}, const Commit& commit = {});

    // What the import did, for the user: the items added, the categories made, the lines
    // skipped by reason and the numbers taken as 0 by field, with the first few line numbers of
    // each, and the encoding the file was read in when one is given.
    static QString summary(const Outcome& outcome, const QString& encoding = QString());

    // How many line numbers the summary names for one reason.
    static constexpr int kLinesNamed = 5;
};
