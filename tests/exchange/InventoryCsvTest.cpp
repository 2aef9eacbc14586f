/*
 * Tests the inventory's CSV exchange: the bytes the export writes, which files it may replace, and
 * how the import decodes bytes, splits quoted fields, reads money amounts in several conventions
 * and currencies, finds or makes categories and reports what it skipped. Before each test, init
 * gives a fresh TempStore under "$", and the DefaultLocale member fixes US English for the whole
 * test object; a test that needs another language or symbol sets it locally. Many tests export
 * from one store, swap in an empty one with replaceStore, then import the bytes and compare what
 * comes back, so the swap must come between the two halves. The helpers itemsOf and storedEntries
 * read the result back through Globals::thedatabase, and csv joins lines with carriage returns, as
 * the export ends its lines. RandomItems draws reproducible, hostile items from a seed for the
 * round-trip and byte-stability tests.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "exchange/CsvText.h"
#include "exchange/InventoryCsv.h"
#include "exchange/InventoryImport.h"
#include "inventory/ResultRow.h"
#include "maintenance/CategoryNameCheck.h"
#include "maintenance/ItemRecord.h"
#include "platform/Database.h"
#include "platform/Num.h"
#include "store/CategoryName.h"
#include "store/DatabaseStamp.h"
#include "store/Globals.h"
#include "store/ItemSchema.h"
#include "store/ItemStore.h"
#include "store/SettingsFile.h"
#include "support/DefaultLocale.h"
#include "support/OrdinaryUser.h"
#include "support/TempStore.h"
#include "support/TestFiles.h"

namespace {

// Kept as literal text rather than taken from InventoryCsv::header(), so a change to the heading
// the export writes shows up here as failing comparisons against fixed bytes.
const QString kHeader =
    "Description,Category,Information,Inventory,Sales,Retail Price,Wholesale Price,Item Cost,ID";

// Shorthand for ItemRecord::composeDetails with the same argument order: information, wholesale
// price, cost, unit sales. Tests compare stored descriptions against its result instead of
// spelling out the separator by hand.
QString details(const QString& info, const QString& wholesale, const QString& cost,
                const QString& sales) {
    return ItemRecord::composeDetails(info, wholesale, cost, sales);
}

// The items of a table in rowid order.
QList<ItemRecord> itemsOf(const QString& table) {
    QList<ItemRecord> items;
    // Rows come in rowid order, which for these tables, filled only by appending, is the order the
    // items were added, so index 0 is the first line imported into the table.
    std::optional<platform::RecordSet> rows =
        Globals::thedatabase->SelectRows(table, {}, {}, "rowid");
    // A table that cannot be selected gives an empty list, so the test sees a size mismatch
    // instead of dereferencing an empty optional.
    if (!rows) return items;
    for (; !rows->eof(); rows->moveNext()) items << ItemRecord::fromRecordSet(*rows);
    return items;
}

QStringList storedEntries() {
    // An unreadable category list gives a one-entry list that no expected value holds, so the
    // comparison fails visibly instead of matching an empty list.
    return ItemStore::categoryEntries(*Globals::thedatabase).value_or(QStringList{"unreadable"});
}

// Lines joined by carriage returns, with one more after the last;
// emptyInventoryGivesTheHeadingAlone expects exactly this shape from the export, the heading
// followed by a single '\r'.
QString csv(const QStringList& lines) { return lines.join('\r') + '\r'; }

// Items as hostile as the program holds them: names and IDs of any characters but line
// breaks, information of any lines, commas and quotes in every field, prices in any currency.
class RandomItems {
public:
    // The same seed draws the same sequence of items, which randomItemsComeBackExact and
    // exportBytesStayAsTheyWere need for repeatable runs.
    explicit RandomItems(quint32 seed) : random_(seed) {}

    // int-sized wrappers over QRandomGenerator::bounded: the one-argument form gives 0 to below -
    // 1, the two-argument form gives from to below - 1, since the upper bound is exclusive.
    int bounded(int below) { return int(random_.bounded(below)); }
    int bounded(int from, int below) { return int(random_.bounded(from, below)); }

    QString currency() {
        // Several symbols end in a point ("Rs.", "kr.", "S/."), the case readsMoneyFields shows
        // the amount reader handling apart from a number's own decimal point.
        static const QStringList symbols{"$", "€", "£", "Rs.", "kr.", "S/.", "CHF"};
        return symbols[bounded(symbols.size())];
    }
    // A name the category rule keeps as it is and that may name a table.
    QString category() {
        // The pieces mix quotes, a semicolon, parentheses, an underscore, digits, accented letters
        // and an emoji, so table names made from them exercise identifier quoting in the store.
        static const QStringList pieces{"a", "Z", "k", "é", "Ł", "ź", "😀", " ",  "'", "(",
                                        ")", "!", "_", "0", "9", "=", "Ω", "\"", ";", "~"};
        // Redrawn until three checks pass: CategoryNameCheck finds no fault, ConvertCategoryName
        // leaves the name unchanged, so the table name equals the exported category, and no blank
        // sits at either end, which the import would strip.
        for (;;) {
            const QString name = pieces_(pieces, 1, 8);
            if (CategoryNameCheck::invalidName(name).isEmpty() &&
                ConvertCategoryName(name) == name && name == name.trimmed())
                return name;
        }
    }
    // The import takes blanks off the ends of a name.
    QString name() {
        // Redrawn until the name holds no details separator, is not all blanks and has no blank at
        // either end; one to seven pieces may still give a lone tab or "  ", which are rejected
        // here.
        for (;;) {
            const QString text = pieces_(kPieces, 1, 7);
            if (!text.contains(ItemRecord::kDetailsSeparator) && !text.trimmed().isEmpty() &&
                text == text.trimmed())
                return text;
        }
    }
    QString id() {
        for (;;) {
            // Zero to four pieces, so an empty ID is possible; upper-cased because the import
            // stores IDs in capitals (fieldsAreStoredAsReadBack expects "ab-12" back as "AB-12"),
            // which keeps the second export equal to the first.
            const QString text = pieces_(kPieces, 0, 4).toUpper();
            if (!text.contains(ItemRecord::kDetailsSeparator)) return text;
        }
    }
    // Whole cents, small and large, now and then below 0.
    double amount() {
        // One of five bounds is picked, then a count of cents below it: the bound 100000 gives at
        // most 99999 cents, 999.99 in money, and the largest bound reaches amounts near 10^11.
        static const qint64 ranges[] = {1, 100, 100000, 100000000, 10000000000000};
        const qint64 cents = qint64(random_.bounded(quint64(ranges[bounded(5)])));
        // bounded(10) == 0 makes about one amount in ten negative; dividing by 100 turns the whole
        // cents into the money amount.
        return double(bounded(10) == 0 ? -cents : cents) / 100;
    }
    int stock() {
        // Three of the five cases are fixed (0, the largest int, the smallest int), and the other
        // two give a full-range random int, which may also be negative.
        switch (bounded(5)) {
            case 0:
                return 0;
            case 1:
                return std::numeric_limits<int>::max();
            case 2:
                return std::numeric_limits<int>::min();
            default:
                return int(random_.generate());
        }
    }
    QString details() {
        // Unit sales may be empty, negative, a fraction, large or a word; all must survive the
        // export and import unchanged.
        static const QStringList sales{"", "0", "7", "-3", "2.5", "1234567", "many"};
        // Both amounts are converted with platform::Str, the same conversion the tests use for the
        // values they expect back.
        const QString wholesale = platform::Str(amount());
        const QString cost = platform::Str(amount());
        const QString unitSales = sales[bounded(sales.size())];
        // Only the information is redrawn: wholesale, cost and sales are fixed before the loop,
        // and the loop ends when ItemRecord::detailsKeepParts accepts the four parts together.
        for (;;) {
            QStringList lines;
            // bounded(0, 4) gives 0 to 3, and the loop runs while i >= 0, so one to four lines are
            // drawn, each of zero to eight pieces.
            for (int i = bounded(0, 4); i >= 0; --i) lines << pieces_(kPieces, 0, 8);
            QString information;
            for (const QString& line : std::as_const(lines)) {
                // A line end goes before every line after the first, and one time in four before
                // the first as well, so the information may start with a break; its kind is drawn
                // from kLineEnds.
                if (!information.isEmpty() || bounded(4) == 0)
                    information += kLineEnds[bounded(kLineEnds.size())];
                information += line;
            }
            if (ItemRecord::detailsKeepParts(information, wholesale, cost, unitSales))
                return ItemRecord::composeDetails(information, wholesale, cost, unitSales);
        }
    }

private:
    // The count runs from least to most inclusive (hence most + 1, as the upper bound is
    // exclusive), and that many random pieces are concatenated.
    QString pieces_(const QStringList& pieces, int least, int most) {
        QString text;
        for (int i = bounded(least, most + 1); i > 0; --i) text += pieces[bounded(pieces.size())];
        return text;
    }

    // The pieces stress CSV quoting and amount reading together: lone and doubled quotes, runs of
    // commas, blanks, a tab, a no-break space, U+FEFF, currency words, grouped numbers, and colons
    // next to the details separator.
    inline static const QStringList kPieces{"a",
                                            "Z",
                                            "é",
                                            "Ł",
                                            "ź",
                                            "😀",
                                            "€",
                                            "“",
                                            "”",
                                            "\"",
                                            "\"\"",
                                            ",",
                                            ",,,,,,,,,",
                                            " ",
                                            "  ",
                                            "\t",
                                            "'",
                                            "(",
                                            ")",
                                            "$",
                                            "Rs.",
                                            "kr.",
                                            "S/.",
                                            "CHF",
                                            ";",
                                            "0",
                                            "12",
                                            "1,234.50",
                                            "-",
                                            ".",
                                            "::",
                                            ":",
                                            "#",
                                            "\u00A0",
                                            QString(QChar(0xFEFF)),
                                            "x\"y",
                                            "\"a,b\"",
                                            "Sizes: XS, S, M, L, XL, XXL, 3XL, 4XL, 5XL"};
    // Every line-end shape the information may hold: a bare CR, a bare LF, CRLF, two CRs, and an
    // LF followed by a quote, which sits right where a quoted CSV field could close.
    inline static const QStringList kLineEnds{"\r", "\n", "\r\n", "\r\r", "\n\""};

    // Seeded in the constructor; every draw above goes through this one generator, so the order of
    // calls decides the items.
    QRandomGenerator random_;
};

}  // namespace

// Each test slot starts from init's fresh store; a test that needs a second store calls
// replaceStore, which releases the first.
class InventoryCsvTest : public QObject {
    Q_OBJECT
private:
    // Made by init and released by cleanup for every test; replaceStore swaps it part-way through
    // a test.
    std::unique_ptr<TempStore> store_;
    // Amounts are read in the user's language too; the tests name theirs.
    DefaultLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};

    // Runs the import on the lines joined as csv joins them, against the current store, with
    // neither a progress callback nor a commit replacement.
    InventoryImport::Outcome import(const QStringList& lines) {
        return InventoryImport::run(store_->db(), csv(lines));
    }

    // Every listed category's items, as File > Export writes them.
    QByteArray exportListed() {
        // subspan(1) leaves out the first entry of Globals::categories, the empty one that stands
        // before "None" in the lists the exchange tests compare.
        return InventoryCsv::exportAll(store_->db(),
                                       std::span<const QString>(Globals::categories).subspan(1));
    }

    // An empty store in place of the one used, with `currency` as the currency symbol.
    void replaceStore(const QString& currency) {
        // The old store is released before the new one is made, so the two never exist at once;
        // Globals::Currency then holds the given symbol for the rest of the test.
        store_.reset();
        store_ = std::make_unique<TempStore>();
        Globals::Currency = currency;
    }

    // A row for each of a few currency symbols the settings take, those a number's own signs
    // begin among them.
    static void addCurrencies() {
        QTest::addColumn<QString>("currency");
        // The symbols are empty, an opening parenthesis, an apostrophe and one starting with a
        // minus, each also one of a number's own signs; the row name wraps the symbol in quotes,
        // so the empty one still gets a visible name.
        for (const char* currency : {"$", "", "(", "'", "-$"})
            QTest::newRow(qPrintable(QString("\"%1\"").arg(QString::fromUtf8(currency))))
                << QString::fromUtf8(currency);
    }

private slots:
    // Every test starts from a fresh store under "$".
    void init() { replaceStore("$"); }
    void cleanup() { store_.reset(); }

    // Every named item of every listed category, in list order, each table once; a missing
    // table is passed over and named; both column orders read alike.
    void exportAllWritesEveryNamedItem() {
        store_->addCategory("Tools:0:", true);
        // Ghost keeps its list entry while its table is dropped, the case the export must pass
        // over and report through its unread list.
        store_->addCategory("Ghost:0:", true);
        QVERIFY(ItemStore::dropCategoryTable(store_->db(), "Ghost"));
        store_->addCategory("Parts:1.5:", false);
        // A second entry that differs from "Tools" only in case; the expected text holds Tools'
        // items once, so the export must not write the same table twice.
        Globals::categories.append("tools:0:");
        store_->addItem("Tools", "Hammer", "h-1", 12.5, 3, details("Steel", "7.25", "5", "4"));
        // An item with an empty name, which the export leaves out: no line for ID "X" appears in
        // the expected bytes.
        store_->addItem("Tools", "", "X", 1, 1, details("", "", "", ""));
        // The comma forces quotes around the name, the CR forces quotes around the information,
        // and "x" as wholesale price is written as "$.00".
        store_->addItem("Tools", "Nuts, Bolts", "NB", 1234.5, 0, details("a\rb", "x", "", ""));
        // A description with no separator at all: it is exported whole as the information, with
        // the amounts at "$.00" and unit sales at 0, and the stock of -2 as written.
        store_->addItem("Parts", "3/4\" pipe", "P", 0.1, -2, "only info");
        QVERIFY(store_->db().Commit());

        QStringList unread;
        // The third argument collects the categories whose tables could not be read, here only
        // Ghost.
        const QByteArray bytes = InventoryCsv::exportAll(
            store_->db(), std::span<const QString>(Globals::categories).subspan(1), &unread);
        QCOMPARE(unread, QStringList{"Ghost"});
        // The expected bytes show the export's rules: an amount is the currency plus two decimals
        // with no leading zero ("$.10", "$.00"), thousands are grouped with commas, IDs are
        // upper-cased ("h-1" to "H-1"), inner quotes are doubled.
        QCOMPARE(QString::fromUtf8(bytes),
                 csv({kHeader, "Hammer,Tools,Steel,3,4,$12.50,$7.25,$5.00,H-1",
                      "\"Nuts, Bolts\",Tools,\"a\rb\",0,0,\"$1,234.50\",$.00,$.00,NB",
                      "\"3/4\"\" pipe\",Parts,only info,-2,0,$.10,$.00,$.00,P"}));
    }

    void emptyInventoryGivesTheHeadingAlone() {
        const QByteArray bytes = exportListed();
        // With no items only the heading and its CR remain, and InventoryCsv::file with no rows
        // gives the same bytes.
        QCOMPARE(bytes, (kHeader + '\r').toUtf8());
        QCOMPARE(InventoryCsv::file({}), (kHeader + '\r').toUtf8());
    }

    // The list may show the wholesale price; the row keeps the retail one given.
    void listRowKeepsTheRetailPrice() {
        // Sized to ResultRow::ColumnCount so every index used below exists; cells not set stay
        // empty.
        QStringList cells(ResultRow::ColumnCount);
        cells[ResultRow::Name] = "Hammer";
        cells[ResultRow::Category] = "";
        cells[ResultRow::Stock] = "0";
        cells[ResultRow::PlainPrice] = "7.25";
        cells[ResultRow::Details] = details("Steel", "7.25", "5", "4");
        cells[ResultRow::UnitSales] = "4";
        cells[ResultRow::ShownPrice] = "$7.25";
        cells[ResultRow::ProductId] = "H-1";
        // The category cell is empty and ShownPrice holds the wholesale text, yet the fields take
        // the category and the retail price 12.5 passed in, written "$12.50"; wholesale, cost and
        // sales come from the details.
        QCOMPARE(
            InventoryCsv::listRowFields(cells, 12.5, "Tools"),
            QStringList({"Hammer", "Tools", "Steel", "0", "4", "$12.50", "$7.25", "$5.00", "H-1"}));
    }

    void refusesTheProgramsOwnFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("live database") << 0 << true;
        QTest::newRow("its journal") << 1 << true;
        QTest::newRow("backup") << 2 << true;
        QTest::newRow("stamp") << 3 << true;
        QTest::newRow("settings") << 4 << true;
        QTest::newRow("an export") << 5 << false;
    }
    void refusesTheProgramsOwnFiles() {
        QFETCH(int, kind);
        QFETCH(bool, refused);
        // Indexed by kind: the five program files first, then an ordinary export name, the only
        // one expected to be written.
        const QString paths[] = {ItemSchema::livePath(),
                                 ItemSchema::livePath() + "-journal",
                                 ItemSchema::backupPath(),
                                 DatabaseStamp::path(),
                                 store_->file(SettingsFile::kFileName),
                                 store_->file("Items Export.csv")};
        // Named another way, through "..", it is still the same file.
        const QString full = store_->path() + "/../" + QFileInfo(store_->path()).fileName() + "/" +
                             QFileInfo(paths[kind]).fileName();
        // Read before the write, so a refused file can be shown unchanged; for kind 5 the file
        // does not exist yet.
        const QByteArray before = readFile(full);
        // A non-empty return is the refusal text; an empty string means the file was written.
        const QString problem = InventoryCsv::write(full, "x");
        QCOMPARE(!problem.isEmpty(), refused);
        QCOMPARE(readFile(full), refused ? before : QByteArray("x"));
    }

    // The export's new file takes the old one's name by a rename, which the folder's right alone
    // allows: a file the user may not write (another user's, read-only, mode 000) is refused
    // with the system's reason, its bytes, owner and mode as they were, and nothing is left
    // beside it. One the user may write is replaced, and root may replace any.
    void replacesOnlyAFileTheUserMayWrite_data() {
        QTest::addColumn<bool>("asOrdinaryUser");
        QTest::addColumn<bool>("othersFile");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("refused");
        QTest::newRow("another user's file") << true << true << 0644 << true;
        QTest::newRow("read-only file") << true << false << 0444 << true;
        QTest::newRow("mode-000 file") << true << false << 0 << true;
        QTest::newRow("the user's own file") << true << false << 0644 << false;
        QTest::newRow("read-only file, by root") << false << false << 0444 << false;
        QTest::newRow("another user's mode-000 file, by root") << false << true << 0 << false;
    }
    void replacesOnlyAFileTheUserMayWrite() {
        QFETCH(bool, asOrdinaryUser);
        QFETCH(bool, othersFile);
        QFETCH(int, mode);
        QFETCH(bool, refused);
        // The effective user id decides which rows can run: root can give a file to another user
        // and act as an ordinary one, others cannot.
        const bool root = ::geteuid() == 0;
        if (!asOrdinaryUser && !root) QSKIP("only root may replace any file");
        if (othersFile && !root) QSKIP("only root can give a file to another user");
        // The tests run as root here: the user is then "nobody", and the file of another user
        // is one of a user id that nothing else uses.
        const uid_t user = root ? OrdinaryUser::kId : ::getuid();
        const uid_t owner = othersFile ? OrdinaryUser::kId - 1 : user;
        QTemporaryDir dir;
        // Encoded with the file system's encoding for the POSIX calls below.
        const QByteArray folder = QFile::encodeName(dir.path());
        // The folder is the user's, so only the file itself may refuse the export.
        QCOMPARE(::chmod(folder.constData(), 0755), 0);
        // gid_t(-1) leaves the group unchanged; only the owner becomes the acting user.
        QCOMPARE(::chown(folder.constData(), user, gid_t(-1)), 0);
        const QString target = dir.filePath("Items Export.csv");
        const QByteArray name = QFile::encodeName(target);
        const QByteArray old = "Description\rthe user's own list\r";
        writeFile(target, old);
        // Owner and mode are set only after writeFile, which could not open a mode-0444 or
        // mode-000 file otherwise.
        QCOMPARE(::chown(name.constData(), owner, gid_t(-1)), 0);
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        // Inode, owner, group and mode before the export; the same inode afterwards shows the
        // refused file was neither renamed over nor made again.
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);

        QString problem;
        {
            // Made only when root must act as the ordinary user, and destroyed at the end of this
            // block, right after the write.
            std::optional<OrdinaryUser> ordinary;
            if (asOrdinaryUser && root) {
                ordinary.emplace();
                if (!ordinary->made()) QSKIP("this system lets no thread act as another user");
                // AT_EACCESS checks with the effective identity just taken, so the row is skipped
                // unless the ordinary user may write into and search the folder.
                if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
                    QSKIP("the temporary folder lies where an ordinary user cannot reach it");
            }
            problem = InventoryCsv::write(target, "new");
        }

        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        // Only the target is left in the folder in every row: no temporary file beside it, whether
        // the export was written or refused.
        QCOMPARE(filesIn(dir.path()), QStringList{"Items Export.csv"});
        if (!refused) {
            QCOMPARE(problem, QString());
            QCOMPARE(readFile(target), QByteArray("new"));
            return;
        }
        // The full message names the path in native separators and gives the system's text for
        // EACCES, the same wording ExchangeCommandsTest finds in the user's alert.
        QCOMPARE(problem, "The file \"" + QDir::toNativeSeparators(target) +
                              "\" cannot be written by this user (" +
                              QString::fromLocal8Bit(std::strerror(EACCES)) +
                              "), so the export was not written. Please choose another file.");
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        // Readable again for a test that does not run as root.
        QCOMPARE(::chmod(name.constData(), 0600), 0);
        QCOMPARE(readFile(target), old);
    }

    void failedWriteIsReported() {
        // The folder does not exist, so the write fails and a message comes back instead of an
        // empty string.
        const QString problem = InventoryCsv::write(store_->file("no folder/x.csv"), "x");
        QVERIFY(problem.contains("could not be written"));
    }

    // What the export writes, the import gives back: names, categories, information with
    // commas, quotes and line breaks, stock, unit sales, ID and the three prices to the cent,
    // under currency symbols a number's own signs begin among them, in languages that write
    // their numbers otherwise.
    void roundTrip_data() {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("locale");
        // Seven currencies times six locales give 42 rows; the row name quotes the symbol, so the
        // empty one reads as "".
        for (const char* currency : {"$", "", "(", "'", "-$", "€", "CHF"})
            for (const char* locale : {"en_US", "de_DE", "fr_FR", "de_CH", "en_IN", "ar_EG"})
                QTest::newRow(
                    qPrintable(QString("\"%1\" in %2").arg(QString::fromUtf8(currency), locale)))
                    << QString::fromUtf8(currency) << QString::fromLatin1(locale);
    }
    void roundTrip() {
        QFETCH(QString, currency);
        QFETCH(QString, locale);
        Globals::Currency = currency;
        // In force for the whole test: the export and the import both run under this language.
        const DefaultLocale language{QLocale(locale)};
        // Stored with ":2:0.1" after its name, yet the import makes its category afresh in the
        // empty store, so it comes back as "Tools:0:".
        store_->addCategory("Tools:2:0.1", true);
        // The import stores "&" as "_" in a category name, as the comparisons against "Küche _
        // Bad" show, so the table name changes while the items stay the same.
        store_->addCategory("Küche & Bad:0:", false);
        struct Item {
            QString table, name, id, info, wholesale, cost, sales;
            double price;
            int stock;
        };
        // Covers commas and quotes in a name, every kind of line end inside the information, an
        // empty ID and empty information, zero and negative stock, non-ASCII and an emoji, and a
        // wholesale price of a million.
        const QList<Item> items{
            {"Tools", "Nuts, Bolts", "NB-1", "Zinc, \"bright\"\rsecond line\nthird\r\nfourth",
             "0.3", "0.1", "12", 1234.5, 40},
            {"Tools", "3/4\" pipe", "", "", "0", "0", "0", 0.1, 0},
            {"Küche & Bad", "Ölkanne 😀", "ÖK", "Ünïcødé ✓", "1000000", "0.07", "3", 19.99, -5},
        };
        for (const Item& item : items)
            store_->addItem(item.table, item.name, item.id, item.price, item.stock,
                            details(item.info, item.wholesale, item.cost, item.sales));
        QVERIFY(store_->db().Commit());
        const QByteArray bytes = exportListed();

        // An empty store under the same currency; the locale set above still applies to the
        // import.
        replaceStore(currency);
        const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(bytes);
        QVERIFY(text);
        // The export writes UTF-8, so decode must recognise it instead of falling back to
        // Windows-1252.
        QCOMPARE(text->encoding, QString("UTF-8"));
        const InventoryImport::Outcome outcome = InventoryImport::run(store_->db(), *text);
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.added, 3);
        QVERIFY(outcome.skipped.isEmpty());
        QCOMPARE(outcome.newCategories, QStringList({"Tools:0:", "Küche _ Bad:0:"}));
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:0:", "Küche _ Bad:0:"}));

        // Items come back table by table in the order of items, Tools' two first, matching the
        // indices of the expected list.
        QList<ItemRecord> back = itemsOf("Tools") + itemsOf("Küche _ Bad");
        QCOMPARE(back.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& want = items[i];
            const ItemRecord& got = back[i];
            QCOMPARE(got.name, want.name);
            // replace works on a copy, so want.table keeps its ampersand for the other
            // comparisons.
            QCOMPARE(got.category, QString(want.table).replace('&', '_'));
            QCOMPARE(got.id, want.id);
            // Prices are compared exactly as doubles: the export's two decimals must read back to
            // the very value stored.
            QCOMPARE(got.price, want.price);
            QCOMPARE(got.quantity, want.stock);
            QCOMPARE(got.description, details(want.info, want.wholesale, want.cost, want.sales));
            QVERIFY(got.image.isEmpty());
        }
    }

    // A category stored with a blank at an end (named before names lost them) is exported as
    // stored, also beside one named without it, in either order; the import finds each by its
    // exact name and puts its items back into it: no category made, each item once, in its own.
    void exportedCategoriesComeBackIntoThemselves_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("\"Tools \" alone") << QStringList{"Tools :2:0.1"};
        QTest::newRow("\"Tools\" first") << QStringList{"Tools:1:", "Tools :2:0.1"};
        QTest::newRow("\"Tools \" first") << QStringList{"Tools :2:0.1", "Tools:1:"};
    }
    void exportedCategoriesComeBackIntoThemselves() {
        QFETCH(QStringList, entries);
        QStringList tables;
        for (const QString& entry : entries) {
            // section(':', 0, 0) takes the text before the first colon, so "Tools :2:0.1" gives
            // the table "Tools " with its blank.
            const QString table = entry.section(':', 0, 0);
            store_->addCategory(entry);
            // Item names carry their table in brackets, so an item that lands in the wrong table
            // shows in the comparison below.
            store_->addItem(table, "[" + table + "] Wrench", "W1", 5, 1);
            store_->addItem(table, "[" + table + "] Hammer", "H1", 7, 2);
            tables << table;
        }
        QVERIFY(store_->db().Commit());
        const QByteArray bytes = exportListed();
        for (const QString& table : tables) {
            // The exported line names the category exactly as stored, trailing blank included.
            QVERIFY(bytes.contains(("] Wrench," + table + ",").toUtf8()));
            // Only the rows go; tables and list entries stay, so the import must find the existing
            // categories instead of making new ones.
            QVERIFY(store_->db().SQLExecute("DELETE FROM " +
                                            platform::Database::QuoteIdentifier(table)));
        }
        QVERIFY(store_->db().Commit());

        const InventoryImport::Outcome outcome =
            InventoryImport::run(store_->db(), *InventoryImport::decode(bytes));

        QVERIFY(outcome.committed);
        QCOMPARE(outcome.added, 2 * tables.size());
        QCOMPARE(outcome.newCategories, QStringList());
        // No entry was added or changed, in either order of the two entries.
        QCOMPARE(storedEntries(), QStringList{"None"} + entries);
        // With only "Tools " stored, the import must not make a "Tools" table by trimming the
        // name.
        QCOMPARE(store_->db().TableExists("Tools"), tables.contains("Tools"));
        for (const QString& table : tables) {
            QStringList names;
            for (const ItemRecord& item : itemsOf(table)) names << item.name + "/" + item.category;
            const QString wrench = "[" + table + "] Wrench/" + table;
            QCOMPARE(names, QStringList({wrench, QString(wrench).replace("Wrench", "Hammer")}));
        }
        // The summary holds only the count: no new categories to name and no skipped lines.
        QCOMPARE(InventoryImport::summary(outcome),
                 QString("%1 items were imported.").arg(2 * tables.size()));
    }

    // A store may hold both "Tools" and "Tools " (the second from before names were trimmed),
    // in either order. A line naming one of them exactly lands in that one; only a name that
    // neither has exactly is taken without its blanks, into the one named so.
    void importLandsOnTheExactStoredName_data() {
        QTest::addColumn<bool>("blankFirst");
        QTest::addColumn<QString>("category");  // the line's field as written
        QTest::addColumn<QString>("table");
        for (const bool blankFirst : {false, true}) {
            const QString order = blankFirst ? "\"Tools \" first, " : "\"Tools\" first, ";
            // Captures order and blankFirst by reference, so each row takes the values of the
            // current loop pass.
            const auto row = [&](const QString& what, const QString& category,
                                 const QString& table) {
                QTest::newRow(qPrintable(order + what)) << blankFirst << category << table;
            };
            // Six field forms in each order give 12 rows. An exact name lands as written, and
            // "TOOLS " lands in "Tools " as a match that ignores case; a blank in front or two
            // blanks match neither stored name exactly and are trimmed into "Tools".
            row("plain", "Tools", "Tools");
            row("with the blank", "Tools ", "Tools ");
            row("quoted with the blank", "\"Tools \"", "Tools ");
            row("other case with the blank", "TOOLS ", "Tools ");
            row("a blank in front", " Tools", "Tools");
            row("two blanks", "Tools  ", "Tools");
        }
    }
    void importLandsOnTheExactStoredName() {
        QFETCH(bool, blankFirst);
        QFETCH(QString, category);
        QFETCH(QString, table);
        const QStringList entries = blankFirst ? QStringList{"Tools :2:0.1", "Tools:1:"}
                                               : QStringList{"Tools:1:", "Tools :2:0.1"};
        for (const QString& entry : entries) store_->addCategory(entry);
        QVERIFY(store_->db().Commit());

        const InventoryImport::Outcome outcome =
            import({kHeader, "Drill," + category + ",,1,0,$1.00,,,"});

        QCOMPARE(outcome.added, 1);
        QCOMPARE(outcome.newCategories, QStringList());
        QCOMPARE(storedEntries(), QStringList{"None"} + entries);
        const QList<ItemRecord> landed = itemsOf(table);
        QCOMPARE(landed.size(), 1);
        QCOMPARE(landed.first().category, table);
        // The other of the two tables must stay empty.
        QCOMPARE(itemsOf(table == "Tools" ? "Tools " : "Tools").size(), 0);
    }

    // Each line is taken or skipped alone: hostile and broken lines are reported by line and
    // reason, and the lines around them are kept; nothing of a refused line lands.
    void badLinesAreSkippedAndReported() {
        store_->addCategory("Tools:0:", true);
        // A table a statement cannot insert into.
        QVERIFY(store_->db().InsertRecord(ItemSchema::kCategoryList, {{"Name", "Broken:0:"}}));
        QVERIFY(store_->db().SQLExecute("create table \"Broken\"(x)"));
        // A table without an entry: the line would add the entry, then fail its insert.
        QVERIFY(store_->db().SQLExecute("create table \"Orphan\"(x)"));
        QVERIFY(store_->db().Commit());
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "First,Tools",
            ",Tools,no name",
            "No category,",
            "Master,sqlite_master",
            "List,categorylist3750",
            "Colon,a:b",
            "Control,a\x01"
            "b",
            "Separator,Tools,gift::;::card",
            "Half,Tools,gift::;",
            "Refused,Broken",
            "Lost,Orphan",
            "",
            "Robert,\"x\"\"); DROP TABLE \"\"None\"\"; --\"",
            "Last,tools",
        });
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.added, 3);
        // Line numbers are collected in the order the skips were recorded, which the comparison
        // expects to be file order.
        QList<int> lines;
        for (const auto& skip : outcome.skipped) lines << skip.line;
        // Ten skipped lines, 3 to 12, each with its own reason, checked below in the same order.
        QCOMPARE(lines, QList<int>({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(outcome.skipped[0].reason, QString("no name"));
        QCOMPARE(outcome.skipped[1].reason, QString("no category"));
        QVERIFY(outcome.skipped[2].reason.contains("sqlite_"));
        QVERIFY(outcome.skipped[3].reason.contains("category list"));
        QVERIFY(outcome.skipped[4].reason.contains(":"));
        QVERIFY(outcome.skipped[5].reason.contains("control"));
        QVERIFY(outcome.skipped[6].reason.contains("::;::"));
        QVERIFY(outcome.skipped[7].reason.contains("read back"));
        QVERIFY(outcome.skipped[8].reason.contains("database"));
        QVERIFY(outcome.skipped[9].reason.contains("database"));

        // First and Last, in that order; Last's category "tools" was matched to the stored "Tools"
        // and is stored in that spelling.
        QCOMPARE(itemsOf("Tools").size(), 2);
        QCOMPARE(itemsOf("Tools")[1].name, QString("Last"));
        QCOMPARE(itemsOf("Tools")[1].category, QString("Tools"));
        // The hostile name is only a name: its table holds the item, and "None" is still there.
        const QString hostile = "x\"); DROP TABLE \"None\"; __";
        QCOMPARE(itemsOf(hostile).size(), 1);
        QVERIFY(store_->db().TableExists("None"));
        // Broken keeps its entry though its line failed, while Orphan gets none: the entry that
        // the failing line added is not kept.
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:0:", "Broken:0:", hostile + ":0:"}));
        // No table name may hold either refused category text.
        for (const QString& table : store_->db().TableNames())
            QVERIFY2(!table.contains("a:b") && !table.contains("a\x01"), qPrintable(table));

        // The hostile category is the only new one, so the summary names it right after the count.
        const QString summary = InventoryImport::summary(outcome);
        QVERIFY2(summary.startsWith("3 items were imported.\nNew categories: x\""),
                 qPrintable(summary));
        QVERIFY2(
            summary.contains("10 lines were skipped:\n- no name: line 3\n- no category: line 4"),
            qPrintable(summary));
        // A refusal that is a sentence of its own ends once, before the lines it names.
        QVERIFY2(summary.contains("\n- A category name cannot contain \":\": line 7\n"),
                 qPrintable(summary));
        // A reason that ends in its own full stop must not run into the ":" before its lines.
        QVERIFY2(!summary.contains(".:"), qPrintable(summary));
    }

    // The file's fields as they are stored: numbers read as the export writes them, the ID in
    // capitals, missing fields empty, a category matched by the database's rule.
    void fieldsAreStoredAsReadBack() {
        store_->addCategory("Tools:1:", true);
        const InventoryImport::Outcome outcome = import({
            "not the heading",
            "Drill,TOOLS,info,12,7,\"$1,234.50\",$3.10,$0.05,ab-12",
            "Saw,A/B.1,,abc,,€5,,,\"x,y\"",
            "Bare,Tools",
        });
        // Three items; only the first line was skipped.
        QCOMPARE(outcome.added, 3);
        QCOMPARE(outcome.skipped.size(), 1);
        QCOMPARE(outcome.skipped[0].line, 1);
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:1:", "A_B_1:0:"}));
        // A table made by the import has the same eight columns in the same order as any item
        // table.
        QCOMPARE(store_->db().ColumnNames("A_B_1"),
                 QStringList({"Name", "Searchterms", "Category", "ID", "Price", "Quantity", "Image",
                              "Description"}));

        const QList<ItemRecord> tools = itemsOf("Tools");
        QCOMPARE(tools.size(), 2);
        QCOMPARE(tools[0].category, QString("Tools"));
        QCOMPARE(tools[0].quantity, 12);
        QCOMPARE(tools[0].price, 1234.5);
        QCOMPARE(tools[0].id, QString("AB-12"));
        QCOMPARE(tools[0].description, details("info", "3.1", "0.05", "7"));
        // Empty wholesale and cost become "0", while the unit sales part stays empty when the
        // field is missing.
        QCOMPARE(tools[1].description, details("", "0", "0", ""));
        const ItemRecord saw = itemsOf("A_B_1").value(0);
        QCOMPARE(saw.category, QString("A_B_1"));
        QCOMPARE(saw.quantity, 0);
        QCOMPARE(saw.price, 5.0);
        QCOMPARE(saw.id, QString("X,Y"));
        std::optional<platform::RecordSet> row =
            ItemStore::selectByName(store_->db(), "Tools", "Drill");
        // The search terms are the name in lower case.
        QCOMPARE(row->stringValue("Searchterms"), QString("drill"));
    }

    void decodesTextOnly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("decoded");
        QTest::addColumn<QString>("encoding");
        // The lines read partly as Windows-1252, and those holding a byte of no character.
        QTest::addColumn<QList<int>>("windows");
        QTest::addColumn<QList<int>>("unreadable");
        using I = QList<int>;
        // The tab and the CRLF at the end are kept in the decoded text; only NUL and other control
        // bytes make the bytes no text.
        QTest::newRow("UTF-8") << QByteArray("a,\xC3\xB6\t\r\n") << true << "a,ö\t\r\n"
                               << "UTF-8" << I{} << I{};
        // The literal is split so the "a" is not taken as a further hex digit of the escape before
        // it.
        QTest::newRow("byte-order mark left out") << QByteArray(
                                                         "\xEF\xBB\xBF"
                                                         "a")
                                                  << true << "a"
                                                  << "UTF-8" << I{} << I{};
        QTest::newRow("Latin-1 letters") << QByteArray("caf\xE9,\xA3") << true << "café,£"
                                         << "Windows-1252" << I{} << I{};
        QTest::newRow("Windows-1252 euro, quotes, dash, ellipsis")
            << QByteArray("\x80 5,\x93x\x94 \x91y\x92 \x96 \x85") << true
            << QStringLiteral("€ 5,“x” ‘y’ – …") << "Windows-1252" << I{} << I{};
        QTest::newRow("empty") << QByteArray() << true << ""
                               << "UTF-8" << I{} << I{};
        // A NUL or a control byte other than tab and line ends makes decode return nothing,
        // whichever encoding the other bytes would read as.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false << ""
                             << "" << I{} << I{};
        QTest::newRow("NUL among Windows-1252") << QByteArray("caf\xE9\0", 5) << false << ""
                                                << "" << I{} << I{};
        QTest::newRow("control character") << QByteArray("a\x01") << false << ""
                                           << "" << I{} << I{};
        for (const char undefined : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
            QTest::addRow("byte 0x%X undefined in Windows-1252", uint(uchar(undefined)))
                << (QByteArray("ok\r\x80") + undefined) << true << QStringLiteral("ok\r€\uFFFD")
                << "Windows-1252" << I{} << I{2};
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0", 10) << false << ""
                                 << "" << I{} << I{};
        QTest::newRow("UTF-8 with a stray byte")
            << QByteArray(
                   "Caf\xC3\xA9\r\nStray\x80\r\xC5\x81\xC3\xB3"
                   "d\xC5\xBA")
            << true << QStringLiteral("Café\r\nStray€\rŁódź") << "UTF-8" << I{2} << I{};
        QTest::newRow("UTF-8 with a byte of no character")
            << QByteArray(
                   "\xC5\x81\xC3\xB3"
                   "d\xC5\xBA\n\n\x81x\x80\x81\rok\xE9")
            << true << QStringLiteral("Łódź\n\n\uFFFDx€\uFFFD\roké") << "UTF-8" << I{3, 4} << I{3};
        QTest::newRow("four bytes of UTF-8, then a stray byte")
            << QByteArray("\xF0\x9F\x98\x80\r\xE9") << true << QStringLiteral("😀\ré") << "UTF-8"
            << I{2} << I{};
        QTest::newRow("a sequence cut short and a surrogate are no UTF-8")
            << QByteArray("\xC3\xA9 \xE2\x82 \xED\xA0\x80") << true
            << QStringLiteral("é â‚ í\u00A0€") << "UTF-8" << I{1} << I{};
        // Windows-1252 text may hold what UTF-8 reads as a character too: a capital or "ß"
        // before a sign. Those few pairs do not make the file UTF-8.
        QTest::newRow("Windows-1252 capitals before a quote or a sign")
            << QByteArray("CAF\xC9\x92S\rMa\xDF\x99\rCaf\xE9") << true
            << QStringLiteral("CAFÉ’S\rMaß™\rCafé") << "Windows-1252" << I{} << I{};
        QTest::newRow("Greek UTF-8 with a stray byte")
            << QByteArray("\xCE\xB1\xCE\xB2\r\x80") << true << QStringLiteral("αβ\r€") << "UTF-8"
            << I{2} << I{};
        QTest::newRow("UTF-8 curly quote with a stray one of Windows-1252")
            << QByteArray("\xE2\x80\x99\r\x92") << true << QStringLiteral("’\r’") << "UTF-8" << I{2}
            << I{};
        QTest::newRow("UTF-8 of a letter that Windows-1252 leaves undefined")
            << QByteArray("\xC5\x81\r\xE9") << true << QStringLiteral("Ł\ré") << "UTF-8" << I{2}
            << I{};
        // Not UTF-8, so the whole file reads as Windows-1252; the line lists stay empty, as in
        // every row here where the file is Windows-1252.
        QTest::newRow("an overlong form is no UTF-8")
            << QByteArray("\xC0\xAF") << true << QStringLiteral("À¯") << "Windows-1252" << I{}
            << I{};
    }
    // Checks the decoded text and the encoding, then the two line lists, only where decode returns
    // a value.
    void decodesTextOnly() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        QFETCH(QString, decoded);
        QFETCH(QString, encoding);
        QFETCH(QList<int>, windows);
        QFETCH(QList<int>, unreadable);
        const std::optional<InventoryImport::Decoded> got = InventoryImport::decode(bytes);
        // Bytes that are not text give no value at all, and the row ends here.
        QCOMPARE(bool(got), text);
        if (!got) return;
        QCOMPARE(got->wholeText(), decoded);
        QCOMPARE(got->encoding, encoding);
        QCOMPARE(got->windows1252Lines, windows);
        QCOMPARE(got->unreadableLines, unreadable);
    }

    // One stray byte in a UTF-8 file costs no other character: it is read as Windows-1252 and
    // its line named; a byte of no character skips its line alone.
    void utf8FileWithStrayBytesKeepsItsCharacters() {
        const QByteArray bytes = kHeader.toUtf8() +
                                 "\rCaf\xC3\xA9,Tools\r\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA,Tools\r"
                                 "Stray\x80"
                                 "Euro,Tools\rBad\x81,Tools\rLast,Tools\r";
        // UTF-8 with one stray byte and one byte of no character; the checks below expect four of
        // five items back.
        const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(bytes);
        QVERIFY(text);
        const InventoryImport::Outcome outcome = InventoryImport::run(store_->db(), *text);
        QCOMPARE(outcome.added, 4);
        QStringList names;
        for (const ItemRecord& item : itemsOf("Tools")) names << item.name;
        QCOMPARE(names, QStringList({QStringLiteral("Café"), QStringLiteral("Łódź"),
                                     QStringLiteral("Stray€Euro"), "Last"}));
        // Given the encoding, summary names it and the lines read partly as Windows-1252; without
        // it, no encoding lines appear, as in the other tests.
        QCOMPARE(InventoryImport::summary(outcome, text->encoding),
                 QString("4 items were imported.\nNew categories: Tools.\n1 line was skipped:\n"
                         "- a byte that is no character in UTF-8 or Windows-1252: line 5\n"
                         "The file was read as UTF-8.\n"
                         "Bytes that are not UTF-8 were read as Windows-1252 in line 4."));
    }

    // A spreadsheet's Windows-1252 file keeps its characters, and the summary says how it was
    // read.
    void windows1252FileImportsItsCharacters() {
        // The heading is ASCII, so toLatin1 gives its bytes; the rest are Windows-1252 bytes,
        // split so "12.50" and "1" are not taken as hex digits of the escapes before them.
        const QByteArray bytes = kHeader.toLatin1() +
                                 "\r\x93Pro\x94 Hammer,Tools,\x80 5 \x96 fine\x85,1,0,"
                                 "\x80"
                                 "12.50,,,h\x96"
                                 "1\rCAF\xC9\x92S,Tools\rMa\xDF\x99,Tools\r";
        const std::optional<InventoryImport::Decoded> text = InventoryImport::decode(bytes);
        QVERIFY(text);
        // Passes text->text directly, where other tests pass the decoded value itself; both forms
        // are accepted by run.
        const InventoryImport::Outcome outcome = InventoryImport::run(store_->db(), text->text);
        QCOMPARE(outcome.added, 3);
        const ItemRecord item = itemsOf("Tools").value(0);
        QCOMPARE(item.name, QStringLiteral("“Pro” Hammer"));
        QCOMPARE(itemsOf("Tools").value(1).name, QStringLiteral("CAFÉ’S"));
        QCOMPARE(itemsOf("Tools").value(2).name, QStringLiteral("Maß™"));
        QCOMPARE(item.id, QStringLiteral("H–1"));
        QCOMPARE(item.price, 12.5);
        // Wholesale and cost are missing and stored as "0"; the sales field holds 0 and is stored
        // as written.
        QCOMPARE(item.description, details(QStringLiteral("€ 5 – fine…"), "0", "0", "0"));
        QVERIFY(InventoryImport::summary(outcome, text->encoding)
                    .endsWith("\nThe file was read as Windows-1252."));
    }

    void readsMoneyFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("reading");
        QTest::addColumn<double>("value");
        // The Reading values are turned into int so the test columns can carry them through QFETCH
        // and QCOMPARE.
        const int read = int(InventoryImport::Amount::Reading::Read);
        const int none = int(InventoryImport::Amount::Reading::NoNumber);
        const int comma = int(InventoryImport::Amount::Reading::BadComma);
        const int other = int(InventoryImport::Amount::Reading::OtherText);
        const int large = int(InventoryImport::Amount::Reading::TooLarge);
        const int ambiguous = int(InventoryImport::Amount::Reading::Ambiguous);
        const auto row = [](const char* name, const QString& text, const QString& currency,
                            int reading, double value) {
            QTest::newRow(name) << text << currency << reading << value;
        };
        // A blank field reads as 0 and counts as read; symbols of any currency on either side,
        // words such as "EUR" and "USD", and parentheses for a negative all read.
        row("blank is 0", " ", "$", read, 0.0);
        row("our own symbol", "$1,234.50", "$", read, 1234.5);
        row("another symbol", "€1,234.50", "$", read, 1234.5);
        row("a word and a blank", "EUR 12.5", "$", read, 12.5);
        row("symbol after the number", "12.50 €", "$", read, 12.5);
        row("symbols on both sides", "US$ 5 USD", "$", read, 5.0);
        row("minus after the symbol", "€-3.10", "$", read, -3.1);
        row("minus before the symbol", "-£3.10", "$", read, -3.1);
        // Where the program's own symbol ends in a point, that point belongs to the symbol, so
        // "Rs..50" is 0.5 and "S/.-.25" is -0.25.
        row("our symbol ending in a point", "Rs.1,234.50", "Rs.", read, 1234.5);
        row("our symbol, below one", "Rs..50", "Rs.", read, 0.5);
        row("our symbol, negative", "S/.-.25", "S/.", read, -0.25);
        // For another symbol ending in a point the amount reads only where one reading remains:
        // "Rs.12.00" has its own decimal point and "kr..13" two points, while "Rs.500" below could
        // be 500 or .500 and is Ambiguous, though its value is set to 500.
        row("another symbol ending in a point, then the decimals", "Rs.12.00", "$", read, 12.0);
        row("another symbol ending in a point, then the point", "kr..13", "$", read, 0.13);
        row("S/. and a blank", "S/. 12.50", "€", read, 12.5);
        row("a point after a sign is the number's", "$.50", "€", read, 0.5);
        row("groups of three", "1,234,567", "$", read, 1234567.0);
        row("grouped by blanks", "5 000", "$", read, 5000.0);
        row("grouped by no-break blanks", QStringLiteral("1\u00A0234\u00A0567.50 €"), "$", read,
            1234567.5);
        row("grouped by narrow no-break blanks", QStringLiteral("1\u202F234"), "$", read, 1234.0);
        row("grouped by apostrophes", "CHF 1'234.50", "CHF", read, 1234.5);
        row("in parentheses", "($5.00)", "$", read, -5.0);
        row("in parentheses, other symbol", "(€1,234.50)", "$", read, -1234.5);
        row("symbol before parentheses", "€(5) ", "$", read, -5.0);
        row("plain", "7", "$", read, 7.0);
        row("no digits", "abc", "$", none, 0.0);
        row("words", "call us", "$", none, 0.0);
        row("symbol alone", "€", "$", none, 0.0);
        row("our symbol alone", "Rs.", "Rs.", none, 0.0);
        // A comma that cannot be a thousands group, wherever it sits, gives BadComma and a value
        // of 0.
        row("decimal comma", "12,50", "$", comma, 0.0);
        row("decimal comma after blank groups", "1 234,50 €", "$", comma, 0.0);
        row("decimal comma, our symbol ending in a point", "12,00 kr.", "kr.", comma, 0.0);
        row("four digits after a comma", "1,2345", "$", comma, 0.0);
        row("comma in the decimals", "1.234,5", "$", comma, 0.0);
        row("comma at the end", "12,", "$", comma, 0.0);
        row("comma before any digit", "$,500", "$", comma, 0.0);
        row("blank groups, then a comma of three", "1 234,567", "$", comma, 0.0);
        // A blank followed by two digits groups nothing, so it counts as text besides the number
        // rather than a grouping.
        row("a blank that groups no three digits", "5 00", "$", other, 0.0);
        row("comma groups, then a blank", "1,234 567", "$", comma, 0.0);
        row("a second point", "1.234.567", "$", other, 0.0);
        row("words after the number", "12 per box", "$", other, 0.0);
        row("exponent", "1e5", "$", other, 0.0);
        row("parenthesis not closed", "(5.00", "$", other, 0.0);
        row("minus and parentheses", "-(5.00)", "$", other, 0.0);
        row("minus after the number", "5.00-", "$", other, 0.0);
        // Four hundred nines overflow a double: TooLarge with a value of 0.
        row("past what a double holds", QString(400, u'9'), "$", large, 0.0);
        row("another symbol ending in a point before digits", "Rs.500", "$", ambiguous, 500.0);
    }
    void readsMoneyFields() {
        QFETCH(QString, text);
        QFETCH(QString, currency);
        QFETCH(int, reading);
        QFETCH(double, value);
        // Called without a convention here, unlike the three-argument calls in later tests.
        const InventoryImport::Amount amount = InventoryImport::readAmount(text, currency);
        QCOMPARE(int(amount.reading), reading);
        QCOMPARE(amount.value, value);
    }

    // An amount is read as written or not at all: in the convention its file shows (a line of
    // its own here), else as the export writes numbers and as the user's language does; the
    // program's own symbol only at either end of the number, and the point of another symbol
    // only where it leaves no other amount. Each row imports one line
    // with `text` in `column`: the number stored, or why the line was skipped.
    void importedAmountsReadAsWrittenOrNotAtAll_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("stored");
        // Column indices in the heading: 3 Inventory, 4 Sales, 5 Retail Price, 6 Wholesale Price.
        const int price = 5;
        const auto row = [](int column, const QString& text, const char* currency,
                            const char* locale, const QString& stored) {
            // The row name joins column name, text, currency and locale, which keeps every row's
            // name unique.
            QTest::addRow("%s %s %s %s", qPrintable(InventoryCsv::header()[column]),
                          qPrintable(text), currency, locale)
                << column << text << currency << locale << stored;
        };
        // Builds the expected skip text, which the test compares as reason and detail joined by ":
        // ".
        const auto twoWays = [](const char* column, const char* readings) {
            return QStringLiteral("an amount in %1 that reads two ways: %2").arg(column, readings);
        };
        const QString comma = "a comma in Retail Price that is no thousands separator";
        const QString other = "text besides the number in Retail Price";
        // A comma with three digits after a lone 0 can only be decimal, in every language; "1,000"
        // after a 1 reads as a thousands group in English.
        row(price, "0,125", "$", "en_US", "0.125");
        row(price, "0,125", "$", "de_DE", "0.125");
        row(price, "-0,250", "$", "en_US", "-0.25");
        row(price, "-0,250", "$", "es_ES", "-0.25");
        row(price, "(0,750)", "$", "en_US", "-0.75");
        row(price, "(0,750)", "$", "pt_BR", "-0.75");
        row(price, "1234,567", "$", "en_US", "1234.567");
        row(price, "1,23,4", "$", "en_US", comma);
        row(price, "1234,567", "$", "de_DE", "1234.567");
        // A blank after a lone 0 groups nothing, so the line is skipped in French as in English.
        row(price, "0 125", "$", "en_US", other);
        row(price, "0 125", "$", "fr_FR", other);
        // A leading 0 makes the point decimal even in German.
        row(price, "0.500", "$", "de_DE", "0.5");
        row(price, "1,000", "$", "en_US", "1000");
        // In German, French or Polish, "1.000" and "2,000" read two ways and are skipped with both
        // readings; "1,234" in Swiss German likewise.
        row(price, "1.000", "€", "de_DE", twoWays("Retail Price", "\"1.000\" as 1 or 1000"));
        row(price, "2,000", "€", "de_DE", twoWays("Retail Price", "\"2,000\" as 2000 or 2"));
        row(price, "1.000", "€", "fr_FR", twoWays("Retail Price", "\"1.000\" as 1 or 1000"));
        row(6, "1.000", "zł", "pl_PL", twoWays("Wholesale Price", "\"1.000\" as 1 or 1000"));
        row(price, "1,234", "CHF", "de_CH", twoWays("Retail Price", "\"1,234\" as 1234 or 1.234"));
        // A separator with one or two digits after it cannot be a group, so it is decimal in every
        // language.
        row(price, "1.5", "€", "fr_FR", "1.5");
        row(price, "12,5", "CHF", "de_CH", "12.5");
        row(price, "1.234,50 €", "€", "de_DE", "1234.5");
        row(price, "12,50 €", "$", "de_DE", "12.5");
        row(price, "1 234,50 €", "$", "fr_FR", "1234.5");
        row(price, "$1,234.50", "$", "de_DE", "1234.5");
        row(price, "$.50", "$", "de_DE", "0.5");
        row(price, "$-.25", "$", "de_DE", "-0.25");
        // "CHF.13" under another symbol could be the symbol then .13 or "CHF." then 13, so it is
        // skipped; with CHF as the program's symbol, which has no point, the point belongs to the
        // number.
        row(price, "CHF.13", "$", "en_US", twoWays("Retail Price", "\"CHF.13\" as 13 or 0.13"));
        row(price, "CHF.13", "CHF", "en_US", "0.13");
        row(price, "CHF.13", "CHF", "de_DE", "0.13");
        // "Rs.5" under another symbol reads as 5 or 0.5 and is skipped; with "Rs." as the
        // program's symbol the point is the symbol's, giving 5.
        row(price, "Rs.5", "$", "en_US", twoWays("Retail Price", "\"Rs.5\" as 5 or 0.5"));
        row(price, "Rs.5", "Rs.", "en_US", "5");
        row(price, "Rs.12.00", "$", "en_US", "12");
        row(price, "zł.13", "R$", "en_US", twoWays("Retail Price", "\"zł.13\" as 13 or 0.13"));
        row(price, "R$.13", "zł", "en_US", "0.13");
        // A symbol between digits is text besides the number; the program's symbol is taken only
        // at either end.
        row(price, "12$50", "$", "en_US", other);
        row(price, "12.50$", "$", "en_US", "12.5");
        row(price, "$12.50", "$", "en_US", "12.5");
        row(6, "0,05", "$", "en_US", "0.05");
        row(3, "2,000", "$", "de_DE", twoWays("Inventory", "\"2,000\" as 2000 or 2"));
        row(3, "1,200", "$", "en_US", "1200");
        // Inventory counts whole items, so a fraction there skips the line, while Sales (column 4)
        // keeps 2.5.
        row(3, "12.50", "$", "en_US", "a fraction in Inventory, which counts whole items");
        row(3, "12,5", "$", "de_DE", "a fraction in Inventory, which counts whole items");
        row(4, "2.5", "$", "en_US", "2.5");
        // Lakhs show the point convention in every language, as they read no other way.
        for (const char* locale : {"en_US", "en_IN", "de_DE", "fr_FR", "ar_EG"}) {
            row(price, "₹12,34,567.00", "$", locale, "1234567");
            row(price, "Rs. 1,00,000.50", "Rs.", locale, "100000.5");
            row(3, "1,00,000", "$", locale, "100000");
        }
        // A lakh grouping whose last group has two digits where three are needed is a bad comma.
        row(price, "1,00,00.50", "$", "en_US", comma);
    }
    void importedAmountsReadAsWrittenOrNotAtAll() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, currency);
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        Globals::Currency = currency;
        const DefaultLocale language{QLocale(locale)};
        // Defaults by column: Inventory 1, Sales 0, Retail Price 1, the rest empty; the row's text
        // replaces one of them.
        QStringList fields{"Item", "Tools", "", "1", "0", "1", "", "", ""};
        fields[column] = text;
        // CsvText::line quotes the fields as needed, so commas in text stay in their column.
        const InventoryImport::Outcome outcome = import({kHeader, CsvText::line(fields)});
        // No item means the line was skipped; the expectation is then the reason, followed by ": "
        // and the detail where there is one.
        if (outcome.added == 0) {
            QCOMPARE(outcome.skipped.size(), 1);
            QCOMPARE(outcome.skipped[0].line, 2);
            const InventoryImport::Skipped& skip = outcome.skipped[0];
            QCOMPARE(skip.detail.isEmpty() ? skip.reason : skip.reason + ": " + skip.detail,
                     stored);
            return;
        }
        const ItemRecord item = itemsOf("Tools").value(0);
        // Indexed by column: the stored value turned back into text by the same platform::Str the
        // expectations use; entries 0 to 2 are never read.
        const QString read[] = {
            {},
            {},
            {},
            platform::Str(item.quantity),
            ItemRecord::detailsPart(item.description, DetailsPart::UnitSales),
            platform::Str(item.price),
            ItemRecord::detailsPart(item.description, DetailsPart::WholesalePrice)};
        QCOMPARE(read[column], stored);
    }

    // An export under any of these currencies, imported under any other in English or German:
    // every item comes back with its amounts, or its line is skipped and named with both
    // readings; no amount is ever read as another. Under its own currency every item comes
    // back.
    void exportUnderAnyCurrencyImportsUnderAnyOther() {
        const QStringList currencies{"$", "CHF", "zł", "R$", "Rs.", "kr."};
        // Eleven amounts, among them the points and small fractions that another currency's
        // trailing point could shift.
        const QList<double> amounts{0.13, 0.5, 0.05, 13, 12, 1234.5, -0.25, -13, 1000, 999.99, 0};
        const qsizetype count = amounts.size();
        // Wraps i modulo 11, so item i's wholesale and cost are the next two amounts in the list.
        const auto amountAt = [&amounts, count](qsizetype i) { return amounts[i % count]; };
        for (const QString& exported : currencies) {
            replaceStore(exported);
            store_->addCategory("Tools:0:", true);
            for (qsizetype i = 0; i < count; ++i)
                store_->addItem("Tools", QString("Item %1").arg(i), {}, amountAt(i), int(i),
                                details("", platform::Str(amountAt(i + 1)),
                                        platform::Str(amountAt(i + 2)), platform::Str(i)));
            QVERIFY(store_->db().Commit());
            const QByteArray bytes = exportListed();
            // Six exporting currencies by six importing ones by two languages, 72 imports in all,
            // each into an empty store.
            for (const QString& imported : currencies) {
                for (const char* locale : {"en_US", "de_DE"}) {
                    const QString pair = exported + " to " + imported + " in " + locale;
                    replaceStore(imported);
                    const DefaultLocale language{QLocale(QString::fromLatin1(locale))};
                    const InventoryImport::Outcome outcome =
                        InventoryImport::run(store_->db(), *InventoryImport::decode(bytes));
                    // Every line is accounted for: added or skipped, never lost.
                    QVERIFY2(outcome.added + outcome.skipped.size() == count, qPrintable(pair));
                    if (imported == exported) QVERIFY2(outcome.added == count, qPrintable(pair));
                    // Every skip must carry the reads-two-ways reason with a detail naming both
                    // readings; any other reason fails the pair.
                    for (const InventoryImport::Skipped& skip : outcome.skipped)
                        QVERIFY2(
                            skip.reason.endsWith(" that reads two ways") && !skip.detail.isEmpty(),
                            qPrintable(pair + ": " + skip.reason));
                    for (const ItemRecord& item : itemsOf("Tools")) {
                        // sliced(5) drops "Item " to recover the index i, which selects the
                        // expected amounts.
                        const qsizetype i = item.name.sliced(5).toInt();
                        QVERIFY2(item.price == amountAt(i) &&
                                     item.description == details("", platform::Str(amountAt(i + 1)),
                                                                 platform::Str(amountAt(i + 2)),
                                                                 platform::Str(i)),
                                 qPrintable(pair + ": " + item.name));
                    }
                }
            }
        }
    }

    // The summary names each line whose amount reads two ways with both readings.
    void amountsReadTwoWaysAreNamedWithBothReadings() {
        // German reads "." as a group and "," as the decimal sign, so "1.000" and "2,000" read two
        // ways under it.
        const DefaultLocale german{QLocale(QLocale::German, QLocale::Germany)};
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "Hammer,Tools,,1,0,1.000,,,",
            "Saw,Tools,,\"2,000\",0,1,,,",
            "Drill,Tools,,1,0,1 234,,,",
            "Rake,Tools,,1,0,2.000,,,",
        });
        // Only Drill is added: "1 234" groups with a blank and reads one way even in German.
        QCOMPARE(outcome.added, 1);
        QCOMPARE(InventoryImport::summary(outcome),
                 QString("1 item was imported.\nNew categories: Tools.\n3 lines were skipped:\n"
                         "- an amount in Retail Price that reads two ways: lines 2 (\"1.000\" as 1 "
                         "or 1000), 5 (\"2.000\" as 2 or 2000)\n"
                         "- an amount in Inventory that reads two ways: line 3 (\"2,000\" as 2000 "
                         "or 2)"));
    }

    // An export with fractional unit sales and prices of thousands, imported in the language it
    // was made in and in others: every item comes back with its amounts, nothing skipped.
    void exportWithFractionalSalesComesBackInEveryLanguage() {
        // Sales with three decimals and thousands, prices in the thousands: amounts that would
        // read two ways in German and French if the file's convention were not seen.
        const QList<double> sales{3.125, 0.125, 2.75, 1000.5, 1.5, 1000, 12.345, 0};
        const QList<double> prices{1000, 1234.5, 0.5, 12.34, 999.99, 1, 2000000, 0.05};
        // Fills a fresh store under the export's language; stock i*1000 puts thousands into
        // Inventory as well.
        const auto fill = [&] {
            store_->addCategory("Tools:0:", true);
            for (qsizetype i = 0; i < sales.size(); ++i)
                store_->addItem("Tools", QString("Item %1").arg(i), {}, prices[i], int(i) * 1000,
                                details("", platform::Str(prices[(i + 1) % prices.size()]),
                                        platform::Str(prices[(i + 2) % prices.size()]),
                                        platform::Str(sales[i])));
            QVERIFY(store_->db().Commit());
        };
        // Three export languages by three import languages, nine pairs, each with two fresh stores
        // under "€".
        for (const char* made : {"de_DE", "fr_FR", "en_US"}) {
            for (const char* read : {"de_DE", "fr_FR", "en_US"}) {
                const QString pair = QString("%1 to %2").arg(made, read);
                replaceStore("€");
                QByteArray bytes;
                {
                    // The export's language ends with this block, before the import's language is
                    // set.
                    const DefaultLocale language{QLocale(QString::fromLatin1(made))};
                    fill();
                    bytes = exportListed();
                }
                replaceStore("€");
                const DefaultLocale language{QLocale(QString::fromLatin1(read))};
                const InventoryImport::Outcome outcome =
                    InventoryImport::run(store_->db(), *InventoryImport::decode(bytes));
                QVERIFY2(outcome.skipped.isEmpty(),
                         qPrintable(pair + ": " + InventoryImport::summary(outcome)));
                // Whatever the two languages, each exported file is expected to show the
                // decimal-point convention.
                QCOMPARE(outcome.convention, InventoryImport::Convention::Point);
                const QList<ItemRecord> back = itemsOf("Tools");
                QCOMPARE(back.size(), sales.size());
                for (qsizetype i = 0; i < sales.size(); ++i) {
                    QCOMPARE(back[i].price, prices[i]);
                    QCOMPARE(back[i].quantity, int(i) * 1000);
                    QCOMPARE(back[i].description,
                             details("", platform::Str(prices[(i + 1) % prices.size()]),
                                     platform::Str(prices[(i + 2) % prices.size()]),
                                     platform::Str(sales[i])));
                }
            }
        }
    }

    // A spreadsheet written where "," is the decimal sign, imported under English: its lines
    // that read only one way show the comma convention, so every amount is read in it, those
    // that would read two ways alone among them; a line that reads only with decimal points is
    // skipped and named, never read as another amount.
    void germanSpreadsheetReadsInItsOwnConvention() {
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "Hammer,Tools,,1,0,12.345 €,,,",
            "Saw,Tools,,\"1.000\",\"3,5\",\"1.234,50\",,,",
            "Drill,Tools,,2,\"0,125\",\"12,50 €\",\"7,25\",\"5,00\",",
            "Rake,Tools,,1,1,3.5,,,",
            "File,Tools,,\"1 200\",2,\"(0,75)\",,,",
            "Level,Tools,,1,\"1,234\",1.000.000,,,",
        });
        // The lines that read one way decide the convention before any amount is stored.
        QCOMPARE(outcome.convention, InventoryImport::Convention::Comma);
        const QList<ItemRecord> tools = itemsOf("Tools");
        QCOMPARE(tools.size(), 5);
        QCOMPARE(tools[0].name, QString("Hammer"));
        QCOMPARE(tools[0].price, 12345.0);
        QCOMPARE(tools[1].price, 1234.5);
        QCOMPARE(tools[1].quantity, 1000);
        QCOMPARE(tools[1].description, details("", "0", "0", "3.5"));
        QCOMPARE(tools[2].price, 12.5);
        QCOMPARE(tools[2].description, details("", "7.25", "5", "0.125"));
        QCOMPARE(tools[3].name, QString("File"));
        QCOMPARE(tools[3].quantity, 1200);
        QCOMPARE(tools[3].price, -0.75);
        QCOMPARE(tools[4].price, 1000000.0);
        // Level's sales "1,234" reads as 1.234 under the comma convention.
        QCOMPARE(tools[4].description, details("", "0", "0", "1.234"));
        QCOMPARE(InventoryImport::summary(outcome),
                 QString("5 items were imported.\nNew categories: Tools.\n1 line was skipped:\n"
                         "- an amount in Retail Price that reads only where \".\" is the decimal "
                         "sign, unlike the rest of the file: line 5 (\"3.5\")\n"
                         "The amounts were read with \",\" as the decimal sign, as the file writes "
                         "them."));
    }

    // The convention is the one more of a file's amounts show on their own; where as many show
    // each, or none does, an amount that reads two ways in German is skipped and named as
    // before.
    void fileShowsItsConventionByMostAmounts_data() {
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<int>("convention");
        QTest::addColumn<QString>("firstPrice");
        const auto row = [](const char* name, const QStringList& prices,
                            InventoryImport::Convention convention, const char* firstPrice) {
            QTest::newRow(name) << prices << int(convention) << QString(firstPrice);
        };
        using C = InventoryImport::Convention;
        // Under German, "1.000" reads two ways; the other prices decide the file: points make it
        // 1, commas 1000, a tie or no evidence skips it, and lakh groupings show the point
        // convention.
        row("points", {"1.000", "2.50", "$3.75"}, C::Point, "1");
        row("commas", {"1.000", "\"2,50\"", "\"3,75 €\""}, C::Comma, "1000");
        row("more points", {"1.000", "2.50", "3.5", "\"4,5\""}, C::Point, "1");
        row("as many of each", {"1.000", "2.50", "\"4,5\""}, C::Unknown, "skipped");
        row("none shown", {"1.000", "2", "1 000"}, C::Unknown, "skipped");
        row("lakhs", {"1.000", "\"12,34,567.00\"", "\"1,00,000\""}, C::Point, "1");
    }
    void fileShowsItsConventionByMostAmounts() {
        QFETCH(QStringList, prices);
        QFETCH(int, convention);
        QFETCH(QString, firstPrice);
        const DefaultLocale german{QLocale(QLocale::German, QLocale::Germany)};
        QStringList lines{kHeader};
        for (qsizetype i = 0; i < prices.size(); ++i)
            lines << QString("Item %1,Tools,,1,0,%2,,,").arg(i).arg(prices[i]);
        // One line per price, Item 0 first holding "1.000" in every row.
        const InventoryImport::Outcome outcome = import(lines);
        QCOMPARE(int(outcome.convention), convention);
        const QList<ItemRecord> tools = itemsOf("Tools");
        QVERIFY(!tools.isEmpty());
        // Later items land whatever happens to Item 0, so tools is not empty; the first item is
        // Item 0 only if its line was taken.
        QCOMPARE(tools[0].name == "Item 0" ? platform::Str(tools[0].price) : QString("skipped"),
                 firstPrice);
    }

    // The commonest amounts are told apart without being read whole: a one-amount file shows
    // the convention its amount shows when read whole, in every form near the quick one, under
    // any currency symbol.
    void aFilesConventionIsWhatItsAmountsShow_data() { addCurrencies(); }
    void aFilesConventionIsWhatItsAmountsShow() {
        QFETCH(QString, currency);
        // Thirty forms near the quick common cases: grouped, ungrouped, doubled points and commas,
        // blanks at either end, signs, parentheses, trailing text.
        const QStringList forms{
            "0",         "12",          "12.50",        "12.5",   "12.505",    "1.000",
            "1,234",     "1,234.50",    "1,234.5",      "12,50",  "1,23.50",   "1234,567.50",
            "1,2345",    "1,234,567.8", "1,234,567.89", "12.50.", ".50",       "12..50",
            "1,,234.50", "12.500",      "1.234,50",     "-12.50", "(12.50)",   "12.50 ",
            " 12.50",    "1,234.",      "1,2",          "12.5a",  "1,234.505", "0.05"};
        // Each form bare, after the symbol and before it: 90 fields under each of five currencies;
        // the field is quoted in the line, so its commas stay in it.
        for (const QString& form : forms)
            for (const QString& field : {form, currency + form, form + currency}) {
                const QString line = QString("Item,Tools,,1,0,\"%1\",,,").arg(field);
                // conventionOf looks only at the file text; readAmount under Point reports the
                // convention the amount itself shows, and the two must agree.
                QCOMPARE(int(InventoryImport::conventionOf(kHeader + "\r" + line, currency)),
                         int(InventoryImport::readAmount(field, currency,
                                                         InventoryImport::Convention::Point)
                                 .shows));
            }
    }

    // The commonest amounts are read without being read whole: in a file of each convention,
    // such an amount, and every form near it, gives the item the price readAmount reads, or
    // skips its line where readAmount reads none, under any currency symbol.
    void commonAmountsReadAsReadAmountReadsThem_data() { addCurrencies(); }
    void commonAmountsReadAsReadAmountReadsThem() {
        using C = InventoryImport::Convention;
        QFETCH(QString, currency);
        // Leading zeros, digits beyond a double's precision, padding and groupings on either side
        // of the decimal sign.
        const QStringList forms{"0",
                                "12",
                                "007",
                                "00.10",
                                "12.50",
                                "0.05",
                                "1234.50",
                                "1,234.50",
                                "0,123.45",
                                "000,123.45",
                                "1,234,567.89",
                                "999,999,999,999.99",
                                "123456789012345678901234.50",
                                "99999999999999999999",
                                " 12.50 ",
                                "12.5",
                                "1,234",
                                "12,50",
                                "1.000",
                                "1,234.5"};
        // Three lines that make the file's convention whatever the amount's line shows.
        const QList<QPair<C, QString>> deciders{
            {C::Point, "1.25"}, {C::Comma, "\"1,25\""}, {C::Unknown, "1"}};
        // Three deciders by 20 forms by two fields give 120 imports per currency row, each into a
        // new store.
        for (const auto& [convention, decider] : deciders)
            for (const QString& form : forms)
                for (const QString& field : {form, currency + form}) {
                    const QString pair = QString("%1 in %2").arg(field, decider);
                    replaceStore(currency);
                    QStringList lines{kHeader, QString("Item,Tools,,1,0,\"%1\",,,").arg(field)};
                    // Three deciding lines against the one amount line, so the deciders set the
                    // convention whenever they show one.
                    for (int i = 0; i < 3; ++i)
                        lines << QString("Other,Tools,,1,0,%1,,,").arg(decider);
                    const InventoryImport::Outcome outcome = import(lines);
                    // Lines that show none leave it to the amount's own line.
                    if (convention != C::Unknown)
                        QVERIFY2(outcome.convention == convention, qPrintable(pair));
                    const InventoryImport::Amount amount =
                        InventoryImport::readAmount(field, currency, outcome.convention);
                    const QList<ItemRecord> tools = itemsOf("Tools");
                    const bool added = !tools.isEmpty() && tools[0].name == "Item";
                    // An item named "Item" exists exactly when readAmount reads the field, and
                    // then at the same price.
                    QVERIFY2(added == (amount.reading == InventoryImport::Amount::Reading::Read),
                             qPrintable(pair));
                    if (added) QVERIFY2(tools[0].price == amount.value, qPrintable(pair));
                }
    }

    // Under the currency symbol "(", an amount that starts with it is read after the symbol, as
    // the export writes its money; one that reads no other way ("(1.00)") is a negative amount.
    void aSymbolThatOpensAParenthesisIsTheSymbolFirst() {
        replaceStore("(");
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "Widget,Tools,plain,(5,(3,(1.00,(0.60,(0.40,W-1",
            "Gadget,Tools,plain,5,3,(1.00),0.60,0.40,G-1",
        });
        QCOMPARE(outcome.added, 2);
        QVERIFY(outcome.skipped.isEmpty());
        const QList<ItemRecord> tools = itemsOf("Tools");
        QCOMPARE(tools.size(), 2);
        QCOMPARE(tools[0].name, QString("Widget"));
        QCOMPARE(tools[0].price, 1.0);
        QCOMPARE(tools[0].quantity, 5);
        QCOMPARE(tools[1].name, QString("Gadget"));
        QCOMPARE(tools[1].price, -1.0);
        QCOMPARE(tools[1].quantity, 5);
    }

    // Blanks around a name or a category are no part of it; a line whose name is blank and a
    // second heading (two exports joined) are skipped and named, and make no item or category.
    void blankNamesAndSecondHeadingsAreSkipped() {
        const InventoryImport::Outcome outcome = import({
            kHeader,
            " Hammer , Tools ,,1,0,$1.00,,,",
            " , ,,,,,,,",
            kHeader,
            "\t,Tools,,1,0,$1.00,,,",
            "Saw,Tools",
            kHeader + ",,",
        });
        QCOMPARE(outcome.added, 2);
        QStringList names;
        for (const ItemRecord& item : itemsOf("Tools")) names << item.name + "/" + item.category;
        QCOMPARE(names, QStringList({"Hammer/Tools", "Saw/Tools"}));
        // " Tools " went into Tools and made no new category.
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:0:"}));
        QList<QPair<int, QString>> skipped;
        for (const auto& skip : outcome.skipped) skipped.append({skip.line, skip.reason});
        QCOMPARE(skipped, (QList<QPair<int, QString>>{{3, "no name"},
                                                      {4, "the heading line again"},
                                                      {5, "no name"},
                                                      {7, "the heading line again"}}));
    }

    // Prices in another currency keep their amounts; a field without a number is 0 and named; a
    // decimal comma in a file of decimal points skips its line rather than multiply the amount
    // by 100.
    void moneyFieldsInAnyCurrency() {
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "Drill,Tools,,1,0,\"€1,234.50\",€3.10,€0.05,",
            "Saw,Tools,,1,0,\"12,50\",,,",
            "Rake,Tools,,1,0,\"12,50 €\",,,",
            "File,Tools,,1,0,call us,€,2.00,",
        });
        QCOMPARE(outcome.added, 2);
        const QList<ItemRecord> tools = itemsOf("Tools");
        QCOMPARE(tools[0].price, 1234.5);
        QCOMPARE(tools[0].description, details("", "3.1", "0.05", "0"));
        QCOMPARE(tools[1].name, QString("File"));
        QCOMPARE(tools[1].price, 0.0);
        // The cost "2.00" is stored as "2", and the sales field 0 as "0".
        QCOMPARE(tools[1].description, details("", "0", "2", "0"));
        QCOMPARE(InventoryImport::summary(outcome),
                 QString("2 items were imported.\nNew categories: Tools.\n2 lines were skipped:\n"
                         "- an amount in Retail Price that reads only where \",\" is the decimal "
                         "sign, unlike the rest of the file: lines 3 (\"12,50\"), 4 (\"12,50 €\")\n"
                         "Amounts without a number that could be read were imported as 0:\n"
                         "- Retail Price: line 5\n- Wholesale Price: line 5"));
    }

    // A file split by semicolons is refused whole, with nothing written; one without our
    // heading whose lines give their columns is imported.
    void fileOfOtherColumnsIsRefused_data() {
        // Each row gives a file's lines and whether the whole file is to be refused.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("refused");
        QTest::newRow("semicolons and decimal commas")
            << QStringList{"Description;Category;Information;Inventory;Sales;Retail Price;"
                           "Wholesale Price;Item Cost;ID",
                           "Hammer;Tools;Steel;3;4;12,50;7,25;5,00;h-1", "Nail;Tools;;100;0;1;;;"}
            << true;
        // A tab-separated heading is refused even though a later line holds a comma.
        QTest::newRow("tabs") << QStringList{"Description\tCategory", "Hammer\tTools,x"} << true;
        // The first line is not our heading, so it is a data line; comma-separated lines follow,
        // and the file is imported rather than refused.
        QTest::newRow("no heading, comma-separated")
            << QStringList{"Name;Category", "Hammer,Tools", "Saw;Tools"} << false;
        // Under our heading a semicolon line is only a bad line, not a reason to refuse the file.
        QTest::newRow("our heading") << QStringList{kHeader, "Saw;Tools"} << false;
    }
    void fileOfOtherColumnsIsRefused() {
        QFETCH(QStringList, lines);
        QFETCH(bool, refused);
        const InventoryImport::Outcome outcome = import(lines);
        // A non-empty failure is the refusal of the whole file.
        QCOMPARE(!outcome.failure.isEmpty(), refused);
        if (!refused) return;
        QVERIFY(!outcome.committed);
        QCOMPARE(outcome.added, 0);
        QCOMPARE(storedEntries(), QStringList{"None"});
        // A fresh store holds two tables, so the refusal created none.
        QCOMPARE(store_->db().TableNames().size(), 2);
        QVERIFY(!store_->db().inTransaction());
        const QString summary = InventoryImport::summary(outcome);
        // The summary ends by giving the heading the import expects, after saying fields must be
        // separated by commas.
        QVERIFY2(summary.startsWith("Nothing was imported") &&
                     summary.contains("separated by commas") && summary.endsWith("\n" + kHeader),
                 qPrintable(summary));
    }

    // Quoted fields of many lines, their doubled quotes and the text after their closing quotes
    // among them, each keep their own text.
    void quotedFieldsOfManyLinesKeepTheirText() {
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "\"Say \"\"hi\"\"\",Tools,\"A \"\"big\"\" one\",1,0,$1.00,,,",
            "\"Nut\"s,Tools,\"x\"\"y\"z,2,0,$2.00,,,",
            "Bolt,Tools,\"plain, text\",3,0,$3.00,,,",
            "\"Q\"\"\",Tools,\"\"\"\",4,0,$4.00,,,",
        });
        QCOMPARE(outcome.added, 4);
        QStringList got;
        for (const ItemRecord& item : itemsOf("Tools"))
            got << item.name + "|" +
                       ItemRecord::detailsPart(item.description, DetailsPart::Information);
        QCOMPARE(got, QStringList({"Say \"hi\"|A \"big\" one", "Nuts|x\"yz", "Bolt|plain, text",
                                   "Q\"|\""}));
    }

    // A broken quote leaves no telling where its record was meant to end: every line it took
    // is skipped and named, and none of them becomes an item or makes a category.
    void brokenQuoteSkipsEveryLineItTook_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("skipped");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("added");
        QTest::newRow("never closed")
            << QStringList{kHeader, "Saw,Tools", "Shirt,Clothes,\"Cotton shirt",
                           "Sizes: XS, S, M, L, XL, XXL, 3XL, 4XL, 5XL", "Machine wash,Care"}
            << QList<int>{3, 4, 5} << "unclosed quote" << 1;
        QTest::newRow("closed on a later line before other text")
            << QStringList{kHeader, "\"Hammer,Tools,,1,0,$5.00,,,h-1", "Saw,Clothes,,1,0,$5.00,,,",
                           "\"Drill, cordless\",Care,,1,0,$5.00,,,", "Last,Tools"}
            << QList<int>{2, 3, 4} << "a quote that does not close a field" << 1;
    }
    void brokenQuoteSkipsEveryLineItTook() {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, skipped);
        QFETCH(QString, reason);
        QFETCH(int, added);
        const InventoryImport::Outcome outcome = import(lines);
        QCOMPARE(outcome.added, added);
        QList<int> got;
        for (const auto& skip : outcome.skipped) {
            got << skip.line;
            QCOMPARE(skip.reason, reason);
        }
        QCOMPARE(got, skipped);
        QCOMPARE(storedEntries(), QStringList({"None", "Tools:0:"}));
        // Exactly one item in Tools: Saw in the first row, Last in the second.
        QCOMPARE(itemsOf("Tools").size(), 1);
    }

    // With the currency symbol of the settings ending in a point, the export gives back every
    // price; an information line with more commas than the file has columns stays in its item.
    void exportComesBackWithAnyCurrency_data() {
        QTest::addColumn<QString>("currency");
        // Symbols ending in a point, then "$"; the rows below start with a blank or a tab.
        for (const char* currency : {"Rs.", "kr.", "S/.", "$"}) QTest::newRow(currency) << currency;
        // Symbols the settings keep as typed, with a blank first: the field is trimmed, the
        // symbol with it.
        QTest::newRow("blank, minus, dollar") << " -$";
        QTest::newRow("blank, CHF") << " CHF";
        QTest::newRow("blank, parenthesis") << " (";
        QTest::newRow("tab, kr") << "\tkr";
    }
    void exportComesBackWithAnyCurrency() {
        QFETCH(QString, currency);
        Globals::Currency = currency;
        store_->addCategory("Clothes:0:", true);
        // The information holds CR line breaks and a line with more commas than the file has
        // columns.
        const QString shirt =
            "Cotton shirt\rSizes: XS, S, M, L, XL, XXL, 3XL, 4XL, 5XL\rMachine wash";
        store_->addItem("Clothes", "Shirt", "SH-1", 12, 5, details(shirt, "10", "8", "3"));
        store_->addItem("Clothes", "Coat", "", 1234.5, 1, details("", "1000", "0.5", "0"));
        // Information starting with a quote and holding nine commas; the unit sales are empty and
        // come back as "0".
        store_->addItem("Clothes", "Sock", "", 0.5, 0,
                        details("\"a\",b,c,d,e,f,g,h,i,j", "-3", "0", ""));
        QVERIFY(store_->db().Commit());
        const QByteArray bytes = exportListed();

        replaceStore(currency);
        const InventoryImport::Outcome outcome =
            InventoryImport::run(store_->db(), *InventoryImport::decode(bytes));
        // Neither a skipped line nor an amount stored as 0 may appear; the summary is printed if
        // either does.
        QVERIFY2(outcome.skipped.isEmpty() && outcome.unread.isEmpty(),
                 qPrintable(InventoryImport::summary(outcome)));
        QCOMPARE(outcome.added, 3);
        QCOMPARE(storedEntries(), QStringList({"None", "Clothes:0:"}));
        const QList<ItemRecord> back = itemsOf("Clothes");
        QCOMPARE(back.size(), 3);
        QCOMPARE(back[0].name, QString("Shirt"));
        QCOMPARE(back[0].price, 12.0);
        QCOMPARE(back[0].quantity, 5);
        QCOMPARE(back[0].description, details(shirt, "10", "8", "3"));
        QCOMPARE(back[1].price, 1234.5);
        QCOMPARE(back[1].description, details("", "1000", "0.5", "0"));
        QCOMPARE(back[2].price, 0.5);
        QCOMPARE(back[2].description, details("\"a\",b,c,d,e,f,g,h,i,j", "-3", "0", "0"));
        // Exported again from the stored entries, the bytes equal the first export exactly, so the
        // empty unit sales was written as 0 the first time too.
        QCOMPARE(InventoryCsv::exportAll(store_->db(), storedEntries()), bytes);
    }

    // Numbers as spreadsheets write them are read as written, or their line is skipped with the
    // reason; a line with more columns than the heading is never read shifted.
    void spreadsheetNumbersReadAsWritten() {
        const InventoryImport::Outcome outcome = import({
            kHeader + ",,,",
            "Euro,Tools,,1,0,\"1 234,50 €\",,,",
            "Blank groups,Tools,,1,0,5 000,,,",
            "Accounting,Tools,,1,0,($5.00),,,",
            "Grouped stock,Tools,,\"1,200\",\"2,500\",1,,,",
            "Lots,Tools,,lots,some,1,,,",
            "Shifted,Tools,,1,0,€5,00,,,h-1",
            "Excel,Tools,,1,0,2,,,e-1,,,",
            ",,,,,,,,",
            "Boxes,Tools,,12 per box,,1,,,",
        });
        // Blank groups, Accounting, Grouped stock, Lots and Excel, in that order.
        QCOMPARE(outcome.added, 5);
        const QList<ItemRecord> tools = itemsOf("Tools");
        QCOMPARE(tools.size(), 5);
        QCOMPARE(tools[0].name, QString("Blank groups"));
        QCOMPARE(tools[0].price, 5000.0);
        QCOMPARE(tools[1].price, -5.0);
        QCOMPARE(tools[2].quantity, 1200);
        QCOMPARE(tools[2].description, details("", "0", "0", "2500"));
        // "lots" and "some" are stored as 0 and named, not skipped.
        QCOMPARE(tools[3].quantity, 0);
        QCOMPARE(tools[3].description, details("", "0", "0", "0"));
        QCOMPARE(tools[4].id, QString("E-1"));
        QCOMPARE(InventoryImport::summary(outcome),
                 QString("5 items were imported.\nNew categories: Tools.\n3 lines were skipped:\n"
                         "- a comma in Retail Price that is no thousands separator: line 2\n"
                         "- more fields than the heading: line 7\n"
                         "- text besides the number in Inventory: line 10\n"
                         "Amounts without a number that could be read were imported as 0:\n"
                         "- Inventory: line 6\n- Sales: line 6"));
    }

    // Random items, as hostile as the program holds them, under a random currency symbol: each
    // exported, imported into an empty store and exported again gives the same file, with
    // nothing skipped. QUORVEL_ROUND_TRIPS runs that many trips instead of the suite's few
    // (QUORVEL_ROUND_TRIP_SEED another seed), for a long run by hand.
    void randomItemsComeBackExact() {
        // Two environment variables may set the number of trips and the seed; by default 120 trips
        // from seed 38, so the suite run is repeatable.
        const int trips = qEnvironmentVariableIsSet("QUORVEL_ROUND_TRIPS")
                              ? qEnvironmentVariableIntValue("QUORVEL_ROUND_TRIPS")
                              : 120;
        const quint32 seed = qEnvironmentVariableIsSet("QUORVEL_ROUND_TRIP_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QUORVEL_ROUND_TRIP_SEED"))
                                 : 38;
        RandomItems random(seed);
        int differences = 0;
        for (int trip = 0; trip < trips; ++trip) {
            const QString currency = random.currency();
            replaceStore(currency);
            QStringList tables{"None"};
            // Keys compare names as the store does, so no two categories it would take for one are
            // made; "None" is taken from the start.
            QSet<QString> keys{CategoryNameKey("None")};
            for (int i = random.bounded(1, 4); i > 0; --i) {
                const QString table = random.category();
                if (keys.contains(CategoryNameKey(table))) continue;
                keys.insert(CategoryNameKey(table));
                // The flag passed to addCategory is drawn at random, so both values are covered.
                store_->addCategory(table + ":0:", random.bounded(2) == 0);
                tables << table;
            }
            const int items = random.bounded(1, 8);
            for (int i = 0; i < items; ++i)
                QVERIFY(store_->addItem(tables[random.bounded(tables.size())], random.name(),
                                        random.id(), random.amount(), random.stock(),
                                        random.details()) > 0);
            QVERIFY(store_->db().Commit());
            // The export under the drawn currency, kept to compare with the export after the
            // import.
            const QByteArray first = exportListed();

            replaceStore(currency);
            const InventoryImport::Outcome outcome =
                InventoryImport::run(store_->db(), *InventoryImport::decode(first));
            // The import stores the categories it makes; the window reads them from there.
            const QStringList entries = storedEntries();
            const QByteArray second = InventoryCsv::exportAll(store_->db(), entries);
            // A trip is right only if every item came back, nothing was skipped or stored as 0,
            // and the second export equals the first byte for byte.
            if (outcome.added == items && outcome.skipped.isEmpty() && outcome.unread.isEmpty() &&
                second == first)
                continue;
            // Only the first three differing trips are printed, percent-encoded except for blanks,
            // commas, colons, semicolons, dollars and quotes, so line ends and odd characters
            // show.
            if (++differences <= 3)
                qWarning(
                    "trip %d, currency %s, %d items:\n%s\n--- exported:\n%s\n--- after the "
                    "import:\n%s",
                    trip, qPrintable(currency), items,
                    qPrintable(InventoryImport::summary(outcome)),
                    first.toPercentEncoding(" ,:;$\"").constData(),
                    second.toPercentEncoding(" ,:;$\"").constData());
        }
        // Printed every run, so a long run by hand reports its count even when all trips pass.
        qInfo("%d round trips from seed %u, %d with a difference", trips, seed, differences);
        QCOMPARE(differences, 0);
    }

    // The file's bytes as they have always been written, over hostile random items under several
    // currencies and details of every odd shape: missing parts, extra parts, amounts no money
    // text holds, numbers with text after them.
    void exportBytesStayAsTheyWere() {
        // Seed 48 and 12 trips fix the sequence, so any change to the bytes the export writes, or
        // to how RandomItems draws, changes the digest.
        RandomItems random(48);
        QCryptographicHash digest(QCryptographicHash::Sha1);
        for (int trip = 0; trip < 12; ++trip) {
            replaceStore(random.currency());
            // A category with a comma and a blank, so it is quoted in every exported line; the
            // flag alternates between trips.
            store_->addCategory("Odd, Shop:0:", trip % 2 == 0);
            // A 401-digit number, beyond the largest value a double holds.
            const QString huge = "1" + QString(400, '0');
            // Descriptions with no separator, empty parts, more than four parts, and amounts with
            // signs, trailing text, an exponent, blanks, a tab and a plus.
            const QStringList odd{"",
                                  "only info",
                                  "a::;::",
                                  "a::;::3.5",
                                  "a::;::3.5::;::1.25",
                                  "a::;::1::;::2::;::3::;::4::;::5",
                                  "::;::" + huge + "::;::-" + huge + "::;::" + huge,
                                  "x::;::12abc::;::.5e3::;::7 units",
                                  "::;::-0.004::;::0.005::;::-0",
                                  "::;:: 42::;::\t9::;::+3"};
            for (qsizetype i = 0; i < odd.size(); ++i)
                QVERIFY(store_->addItem("Odd, Shop", QString("Odd %1").arg(i), {},
                                        i % 2 ? 1e300 : -0.005 * double(i), int(i), odd[i]) > 0);
            for (int i = 0; i < 40; ++i)
                QVERIFY(store_->addItem(i % 3 ? "None" : "Odd, Shop", random.name(), random.id(),
                                        random.amount(), random.stock(), random.details()) > 0);
            QVERIFY(store_->db().Commit());
            // Digest over the twelve exports in order.
            digest.addData(exportListed());
        }
        QCOMPARE(digest.result().toHex(), QByteArray("49c5db2b9e795c410bc8b451a7c68a4aec81e3dd"));
    }

    // Fields without a number are counted by column, and only the first few of their lines are
    // kept to be named: a file of millions of them holds no entry for each.
    void fieldsWithoutANumberAreCountedAndTheFirstNamed() {
        QStringList lines{kHeader};
        for (int i = 0; i < 12; ++i) lines << QString("Item %1,Tools,,n/a,,n/a,n/a,,").arg(i);
        lines << "Last,Tools,,3,,12.50,,-,";
        const InventoryImport::Outcome outcome = import(lines);
        QCOMPARE(outcome.added, 13);
        // Four columns hold unread amounts: Inventory, Retail Price, Wholesale Price and Item
        // Cost.
        QCOMPARE(outcome.unread.size(), 4);
        QCOMPARE(outcome.unread[0].count, 12);
        // Twelve are counted but only the first five lines kept; the summary gives the other seven
        // as "and 7 more".
        QCOMPARE(outcome.unread[0].lines, QList<int>({2, 3, 4, 5, 6}));
        QCOMPARE(outcome.unread[3].count, 1);
        QCOMPARE(InventoryImport::summary(outcome),
                 QString("13 items were imported.\nNew categories: Tools.\n"
                         "Amounts without a number that could be read were imported as 0:\n"
                         "- Inventory: lines 2, 3, 4, 5, 6 and 7 more\n"
                         "- Retail Price: lines 2, 3, 4, 5, 6 and 7 more\n"
                         "- Wholesale Price: lines 2, 3, 4, 5, 6 and 7 more\n"
                         "- Item Cost: line 14"));
    }

    // A sale writes the name and the ID into one line of its record: neither may break it.
    void lineBreakInNameOrIdSkipsTheLine() {
        const InventoryImport::Outcome outcome = import({
            kHeader,
            "\"Ham\rmer\",Tools",
            "Saw,Tools,,,,,,,\"S\n1\"",
            "Drill,Tools,\"two\rlines\"",
        });
        QCOMPARE(outcome.added, 1);
        QCOMPARE(outcome.skipped.size(), 2);
        QCOMPARE(outcome.skipped[0].line, 2);
        QCOMPARE(outcome.skipped[1].line, 4);
        for (const auto& skip : outcome.skipped)
            QCOMPARE(skip.reason, QString("a line break in its name or ID"));
        QCOMPARE(itemsOf("Tools").value(0).name, QString("Drill"));
    }

    // A leading U+FEFF is a character of the field like any other, kept as the item windows
    // keep it.
    void leadingByteOrderMarkCharacterIsKept() {
        const QString mark(QChar(0xFEFF));
        // The mark begins the name, the information, the retail price and the ID.
        const InventoryImport::Outcome outcome = import(
            {kHeader, mark + "Hammer,Tools," + mark + "info,,," + mark + "1,,," + mark + "h-1"});
        QCOMPARE(outcome.added, 1);
        const ItemRecord item = itemsOf("Tools").value(0);
        QCOMPARE(item.name, mark + "Hammer");
        QCOMPARE(item.id, mark + "H-1");
        QCOMPARE(item.description, details(mark + "info", "0", "0", ""));
        // The price still reads as 1 with the mark in front of it.
        QCOMPARE(item.price, 1.0);
        std::optional<platform::RecordSet> row =
            ItemStore::selectByName(store_->db(), "Tools", mark + "Hammer");
        QVERIFY(row);
        // The search terms keep the mark, lower-casing only the letters.
        QCOMPARE(row->stringValue("Searchterms"), mark + "hammer");
    }

    // Stopped part-way, the lines before the stop are saved and the rest is not read.
    void cancelKeepsWhatCameBefore() {
        QStringList lines{kHeader};
        for (int i = 1; i <= 600; ++i) lines << QString("Item %1,Bulk").arg(i);
        int asked = 0;
        // The callback returns false once done reaches half of total.
        const InventoryImport::Outcome outcome = InventoryImport::run(
            store_->db(), csv(lines), [&asked](qsizetype done, qsizetype total) {
                ++asked;
                return done < total / 2;
            });
        // Asked twice: true the first time, false the second, which stops the import.
        QCOMPARE(asked, 2);
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.cancelledAtLine, 513);
        QCOMPARE(outcome.added, 511);
        QVERIFY(!store_->db().inTransaction());
        QCOMPARE(ItemStore::itemCount(store_->db(), "Bulk").value_or(-1), 511);
        QVERIFY(InventoryImport::summary(outcome).contains("stopped at line 513"));
    }

    // A commit that fails keeps nothing, and the user is not told of items that are not there.
    void failedCommitKeepsNothing() {
        const InventoryImport::Outcome outcome =
            InventoryImport::run(store_->db(), csv({kHeader, "A,New"}), {}, [] { return false; });
        QVERIFY(!outcome.committed);
        QCOMPARE(outcome.added, 0);
        QVERIFY(outcome.newCategories.isEmpty());
        // The category the line would have made is undone along with its item.
        QVERIFY(!store_->db().TableExists("New"));
        QCOMPARE(storedEntries(), QStringList{"None"});
        QVERIFY(InventoryImport::summary(outcome).contains("nothing was imported"));
    }

    void headingOnlyAddsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("heading") << kHeader + "\r";
        QTest::newRow("empty") << QString();
        // The heading followed by blank lines with mixed line ends.
        QTest::newRow("blank lines") << kHeader + "\r\r\n\r";
    }
    void headingOnlyAddsNothing() {
        QFETCH(QString, text);
        const InventoryImport::Outcome outcome = InventoryImport::run(store_->db(), text);
        QVERIFY(outcome.committed);
        QCOMPARE(outcome.added, 0);
        QVERIFY(outcome.skipped.isEmpty());
        // With no skips and no new categories, the summary is the count alone.
        QCOMPARE(InventoryImport::summary(outcome), QString("0 items were imported."));
    }
};

QTEST_MAIN(InventoryCsvTest)
#include "InventoryCsvTest.moc"
