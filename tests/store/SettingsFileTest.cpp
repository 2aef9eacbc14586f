/*
 * Tests the binary settings format from single texts up to whole files. It covers how texts are
 * written and read in each form, and how encode lays out the fixture byte for byte. It also covers
 * how decode treats older, newer, cut and damaged files, and how save and load go through the
 * disk. Most reads decode into prefilled(), which differs from the fixture in every field, so any
 * field a read applies shows up. fieldsInFileOrder pairs each field with its section number, so
 * the tests can name the fields that differ and check which sections a given version applied.
 */
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "platform/BinaryStream.h"
#include "platform/SafeFile.h"
#include "store/PasswordHash.h"
#include "store/SettingsFile.h"
#include "support/TestFiles.h"

using platform::BinaryReader;
using platform::BinaryWriter;

using Adjust = std::function<void(SettingsValues&)>;
// Registering both types lets data rows carry them through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Adjust)
Q_DECLARE_METATYPE(SettingsValues)

namespace {

// The path is resolved against this source file's folder, not the working directory, so the
// fixture is found wherever the tests run from.
QString fixturePath(const QString& name) {
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/fixtures/" + name;
}

// Returns an empty array when the fixture cannot be opened; the tests that need it check for that
// first.
QByteArray readFixture() {
    QFile file(fixturePath("settings-v23.bin"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Where sections of fixtures/settings-v23.bin start (listed in fixtures/settings-v23.md).
constexpr int kFixtureSection14 = 0xF2;
constexpr int kFixtureSection15 = 0x136;
constexpr int kFixtureSection21 = 0x174;
// Section 20 is six Booleans.
constexpr int kFixtureSection20 = kFixtureSection21 - 6;
constexpr int kFixtureSection22 = 0x199;
constexpr int kFixtureSection23 = 0x1AB;

// The fixture's first sections as a writer of an older encoded version (20 to 22) wrote them.
QByteArray fixtureOfVersion(int version) {
    // Valid only for versions 20 to 22. Each keeps the fixture up to the start of the section
    // after its last one, so version 20 ends where section 21 starts.
    const int ends[] = {kFixtureSection21, kFixtureSection22, kFixtureSection23};
    QByteArray bytes = readFixture().left(ends[version - 20]);
    // Only the low byte of the big-endian version is rewritten; the high byte is already zero for
    // the fixture's version 23.
    bytes[1] = static_cast<char>(version);
    return bytes;
}

// The settings that fixtures/settings-v23.bin holds.
SettingsValues fixtureValues() {
    SettingsValues v;
    v.popupMenu1Row = 1;
    v.searchText = "Blue mug";
    v.listBox1Row = -1;
    v.setupstring = "page-setup:letter";
    v.popupMenu3Row = 5;
    v.vSaleType = 1;
    v.popupMenu2Row = 1;
    v.mainLeft = 40;
    v.mainTop = 60;
    v.mainWidth = 729;
    v.mainHeight = 480;
    // A single pound sign takes two bytes in UTF-8 and one in Latin-1, so the old and new text
    // forms store it differently.
    v.Currency = QString(QChar(0x00A3));
    v.Cartvisible = true;
    v.cartX = 710;
    v.cartY = 449;
    v.cartWidth = 306;
    v.cartHeight = 311;
    v.taxRate = 0.0725;
    v.ShowLast = 50;
    v.limitResults = 100;
    v.limitMonth = 12;
    v.printreceipt = true;
    v.showtoday = false;
    v.CompanyName = "Corner Shop";
    v.CompanyAddress = "1 Main St\rSpringfield";
    v.ReceiptSetup = "page-setup:receipt";
    v.listSortColumn = 2;
    v.shopcartList = 3;
    v.detailCollapsed = true;
    v.thePassword = "hash:abc";
    // Each payment type is one string: a name, a NUL and a number. The last name is not ASCII.
    v.paymenttypes = {QString("Cash") + QChar(0) + "0", QString("Visa") + QChar(0) + "2.5",
                      QString("Caf\u00e9") + QChar(0) + "1"};
    v.useWholeSale = true;
    v.rTextSize = 10;
    v.rTextFont = "Geneva";
    v.DoBackUp = true;
    v.BackUpTime = 240.0;
    v.useInvoice = false;
    v.invoiceSetup = "page-setup:invoice";
    v.PrintInventoryColumns = {true, false, true, true, false, true};
    v.databaseBackupFile = "/home/shop/Backups/Items Backup.rsd";
    v.useAutoCheckout = true;
    return v;
}

// What the caller holds before a read: unlike the fixture in every field, so a field that a
// read applies can be told from one it leaves alone.
SettingsValues prefilled() {
    SettingsValues v;
    v.popupMenu1Row = 0;
    v.searchText = "before";
    v.listBox1Row = 7;
    v.setupstring = "old setup";
    v.popupMenu3Row = 0;
    v.vSaleType = 0;
    v.popupMenu2Row = 0;
    v.mainLeft = 1;
    v.mainTop = 2;
    v.mainWidth = 3;
    v.mainHeight = 4;
    v.Currency = "$";
    v.Cartvisible = false;
    v.cartX = 11;
    v.cartY = 12;
    v.cartWidth = 13;
    v.cartHeight = 14;
    v.taxRate = 0.05;
    v.ShowLast = 1;
    v.limitResults = 2;
    v.limitMonth = 3;
    v.printreceipt = false;
    v.showtoday = true;
    v.CompanyName = "Old name";
    v.CompanyAddress = "Old address";
    v.ReceiptSetup = "old receipt";
    v.listSortColumn = 0;
    v.shopcartList = 0;
    v.detailCollapsed = false;
    v.thePassword = "";
    v.paymenttypes = {QString("Others") + QChar(0) + "0"};
    v.useWholeSale = false;
    v.rTextSize = 12;
    v.rTextFont = "Times";
    v.DoBackUp = false;
    v.BackUpTime = 120;
    v.useInvoice = true;
    v.invoiceSetup = "old invoice";
    v.PrintInventoryColumns = {false, true, false, false, true, false};
    v.databaseBackupFile = "/old/backup.rsd";
    v.useAutoCheckout = false;
    return v;
}

// One setting: the section that holds it, its name for failure messages, and a function that
// compares it across two value sets.
struct Field {
    int section;
    const char* name;
    bool (*same)(const SettingsValues&, const SettingsValues&);
};

// The lambda captures nothing, so it converts to the plain function pointer that Field holds;
// #member turns the member into its name.
#define FIELD(section, member)                                                                    \
    Field {                                                                                       \
        section, #member,                                                                         \
            [](const SettingsValues& a, const SettingsValues& b) { return a.member == b.member; } \
    }

// Every field in the order the file holds it.
const QList<Field>& fieldsInFileOrder() {
    // Built once on the first call. Sections 12 and 22 have no field here, so section-based checks
    // pass over them. A field's section decides whether a read of a given version applies it.
    static const QList<Field> fields{
        FIELD(1, popupMenu1Row),
        FIELD(1, searchText),
        FIELD(1, listBox1Row),
        FIELD(2, setupstring),
        FIELD(3, popupMenu3Row),
        FIELD(3, vSaleType),
        FIELD(4, popupMenu2Row),
        FIELD(4, mainLeft),
        FIELD(4, mainTop),
        FIELD(4, mainWidth),
        FIELD(4, mainHeight),
        FIELD(5, Currency),
        FIELD(5, Cartvisible),
        FIELD(5, cartX),
        FIELD(5, cartY),
        FIELD(5, cartWidth),
        FIELD(5, cartHeight),
        FIELD(6, taxRate),
        FIELD(7, ShowLast),
        FIELD(7, limitResults),
        FIELD(7, limitMonth),
        FIELD(7, printreceipt),
        FIELD(7, showtoday),
        FIELD(8, CompanyName),
        FIELD(8, CompanyAddress),
        FIELD(9, ReceiptSetup),
        FIELD(10, listSortColumn),
        FIELD(10, shopcartList),
        FIELD(11, detailCollapsed),
        FIELD(13, thePassword),
        FIELD(14, paymenttypes),
        FIELD(15, useWholeSale),
        FIELD(16, rTextSize),
        FIELD(16, rTextFont),
        FIELD(17, DoBackUp),
        FIELD(17, BackUpTime),
        FIELD(18, useInvoice),
        FIELD(19, invoiceSetup),
        FIELD(20, PrintInventoryColumns),
        FIELD(21, databaseBackupFile),
        FIELD(23, useAutoCheckout),
    };
    return fields;
}

#undef FIELD

// A settings file of version 19 as an older writer made it: every text one length byte and
// its bytes without an encoding (here Latin-1), the page setups Int16-prefixed blobs.
QByteArray version19File() {
    // The fields go in file order with the writer's own number encodings; only texts and page
    // setups differ from the newer layout.
    BinaryWriter w;
    const auto text = [&w](const QByteArray& bytes) {
        w.writeUInt8(static_cast<quint8>(bytes.size()));
        w.writeBytes(bytes);
    };
    const auto blob = [&w](const QByteArray& bytes) {
        w.writeInt16(static_cast<qint16>(bytes.size()));
        w.writeBytes(bytes);
    };
    // The version comes first as an Int16, and decode then reads 19 sections.
    w.writeInt16(19);
    w.writeInt16(1);
    text("Blue mug");
    w.writeInt16(-1);
    blob("page-setup:letter");
    w.writeInt16(5);
    w.writeInt16(1);
    w.writeInt16(1);
    // The four Int32 values are the main window's left, top, width and height, in fixture order.
    for (int n : {40, 60, 729, 480}) w.writeInt32(n);
    // The pound sign as its single Latin-1 byte, which decode must turn into the same character
    // the fixture holds.
    text("\xA3");
    w.writeBool(true);
    for (int n : {710, 449, 306, 311}) w.writeInt32(n);
    w.writeDouble(0.0725);
    for (int n : {50, 100, 12}) w.writeInt32(n);
    w.writeBool(true);
    w.writeBool(false);
    text("Corner Shop");
    text("1 Main St\rSpringfield");
    blob("page-setup:receipt");
    w.writeInt16(2);
    w.writeInt16(3);
    w.writeBool(true);
    text("xy");  // the reserved texts hold whatever an old writer left there
    text("z");
    text("hash:abc");
    // The payment count, then one old-form text for each type.
    w.writeInt16(3);
    // The explicit size keeps the bytes after the embedded NUL. The literal is split so the NUL
    // escape and the next digit are not read as one octal escape.
    text(
        QByteArray("Cash\0"
                   "0",
                   6));
    text(
        QByteArray("Visa\0"
                   "2.5",
                   8));
    text(
        QByteArray("Caf\xE9\0"
                   "1",
                   6));
    w.writeBool(true);
    w.writeInt32(10);
    text("Geneva");
    w.writeBool(true);
    w.writeDouble(240.0);
    w.writeBool(false);
    blob("page-setup:invoice");
    return w.data();
}

// The values a read of fixtureOfVersion(version) or of version19File() leaves: the fixture's up
// to the version's last section, the caller's own after it.
SettingsValues expectedFromVersion(int version) {
    // Starts from the fixture and puts back the caller's value for each section the version lacks:
    // 20 for the print columns, 21 for the backup file and 23 for auto check-out.
    SettingsValues v = fixtureValues();
    const SettingsValues pre = prefilled();
    if (version < 20) v.PrintInventoryColumns = pre.PrintInventoryColumns;
    if (version < 21) v.databaseBackupFile = pre.databaseBackupFile;
    if (version < 23) v.useAutoCheckout = pre.useAutoCheckout;
    return v;
}

// Names the fields that differ, in file order, so a failed comparison says which ones.
QString describeDifferences(const SettingsValues& actual, const SettingsValues& expected) {
    QStringList names;
    for (const Field& field : fieldsInFileOrder())
        if (!field.same(actual, expected)) names << field.name;
    return names.join(", ");
}

}  // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void writeStringLaysOutTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each expected layout is 15 bytes followed by the text's UTF-8 bytes, so an empty text is
        // 15 bytes long, as the cut test below also counts.
        QTest::newRow("empty") << QString()
                               << QByteArray::fromHex(
                                      "01000001000000000000000002"
                                      "0000");
        QTest::newRow("abc") << "abc"
                             << QByteArray::fromHex("010000010000000000000000020003616263");
        QTest::newRow("two-byte character") << QString(QChar(0x00A3))
                                            << QByteArray::fromHex(
                                                   "0100000100000000000000000200"
                                                   "02c2a3");
        // The NUL stays inside the stored bytes and does not end the text.
        QTest::newRow("NUL inside") << QString("a") + QChar(0) + "1"
                                    << QByteArray::fromHex(
                                           "01000001000000000000000002000361"
                                           "0031");
    }
    void writeStringLaysOutTheText() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        BinaryWriter out;
        SettingsFile::WriteString(out, text);
        QCOMPARE(out.data().toHex(), bytes.toHex());

        // Reading back must give the same text and use exactly the written bytes, with no failure
        // and nothing left.
        BinaryReader in(out.data());
        QCOMPARE(SettingsFile::ReadString(in, false), text);
        QVERIFY(!in.failed());
        QVERIFY(in.atEnd());
    }

    // Rows cover the short form without an encoding, the triple naming an encoding, and the old
    // form with a one-byte length. Where the bytes are not valid UTF-8, the expected text holds
    // one character per byte.
    void readStringDecodesEachForm_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("oldForm");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const auto hex = [](const char* h) { return QByteArray::fromHex(h); };
        QTest::newRow("empty without encoding") << hex("000000") << false << "" << false;
        QTest::newRow("UTF-8 bytes without encoding")
            << hex("000002c2a3") << false << "\u00a3" << false;
        QTest::newRow("Latin-1 bytes without encoding")
            << hex("00000241a3") << false << "A\u00a3" << false;
        QTest::newRow("UTF-8 triple")
            << hex("010000010000000000000000020003616263") << false << "abc" << false;
        QTest::newRow("UTF-8 triple, bytes not UTF-8")
            << hex("01000001000000000000000002000241e9") << false << "A\u00e9" << false;
        QTest::newRow("US-ASCII triple") << hex("010000060000000000000000000002"
                                                "6869")
                                         << false << "hi" << false;
        QTest::newRow("unknown triple")
            << hex("010000000000000000000000000001e9") << false << "\u00e9" << false;
        QTest::newRow("old form") << hex("03616263") << true << "abc" << false;
        QTest::newRow("old form, Latin-1") << hex("01e9") << true << "\u00e9" << false;
        QTest::newRow("old form, empty") << hex("00") << true << "" << false;
        // Rows that are cut expect an empty text and a failed reader.
        QTest::newRow("negative length") << hex("00ffff41") << false << "" << true;
        QTest::newRow("length beyond the data") << hex("0000056162") << false << "" << true;
        QTest::newRow("cut inside the triple") << hex("010000") << false << "" << true;
        QTest::newRow("old form, cut") << hex("036162") << true << "" << true;
        QTest::newRow("nothing") << QByteArray() << false << "" << true;
    }
    void readStringDecodesEachForm() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, oldForm);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        BinaryReader in(bytes);
        QCOMPARE(SettingsFile::ReadString(in, oldForm), text);
        QCOMPARE(in.failed(), cut);
        // Even after a failure the reader stands at the end of its bytes.
        QVERIFY(in.atEnd());
    }

    void writeStringCutsAtACharacterBoundary_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("storedBytes");
        const QString e(QChar(0x00E9));
        // Stored texts stop at 32767 bytes without splitting a character. 20000 é are 40000 bytes,
        // cut to 16383 é or 32766 bytes. One a and 16383 é fill 32767 exactly. 32766 a leave no
        // room for the three-byte euro sign.
        QTest::newRow("ASCII that fits") << QString(32767, 'a') << 32767;
        QTest::newRow("ASCII one over") << QString(32768, 'a') << 32767;
        QTest::newRow("two-byte characters, last split") << e.repeated(20000) << 32766;
        QTest::newRow("two-byte characters that fit") << "a" + e.repeated(16383) << 32767;
        QTest::newRow("three-byte character split") << QString(32766, 'a') + QChar(0x20AC) << 32766;
        QTest::newRow("four-byte character split")
            << QString(32765, 'a') + QString::fromUcs4(U"\U0001F600") << 32765;
    }
    void writeStringCutsAtACharacterBoundary() {
        QFETCH(QString, text);
        QFETCH(int, storedBytes);
        BinaryWriter out;
        SettingsFile::WriteString(out, text);
        // The same 15 bytes come before the stored text as in the layouts above.
        QCOMPARE(out.data().size(), 15 + storedBytes);

        BinaryReader in(out.data());
        const QString read = SettingsFile::ReadString(in, false);
        QVERIFY(!in.failed());
        QCOMPARE(read.toUtf8().size(), storedBytes);
        // The read text must begin what was written, so the cut only drops characters at the end.
        QVERIFY(text.startsWith(read));
    }

    void encodeMatchesTheFixtureByteForByte() {
        const QByteArray fixture = readFixture();
        QVERIFY2(!fixture.isEmpty(), "fixtures/settings-v23.bin is missing");
        // Comparing in hex makes a failure show where the bytes part.
        QCOMPARE(SettingsFile::encode(fixtureValues()).toHex(), fixture.toHex());
    }

    void encodeWithoutChoicesEndsWithTheFixedTail() {
        // From section 14 on: no payment types, zeros, an empty UTF-8 font name, no page setup,
        // no print columns, no backup file, the reserved section 22, no auto check-out.
        const QByteArray tail = QByteArray::fromHex(
            "0000"
            "00"
            "00000000"
            "010000010000000000000000020000"
            "00"
            "0000000000000000"
            "00"
            "0000"
            "000000000000"
            "0000"
            "01"
            "00000000000000000000000000000000"
            "00"
            "00");
        // A default-constructed SettingsValues; only the tail from section 14 on is compared.
        const QByteArray bytes = SettingsFile::encode(SettingsValues{});
        QCOMPARE(bytes.right(tail.size()).toHex(), tail.toHex());
    }

    void roundTripKeepsEverySection_data() {
        QTest::addColumn<SettingsValues>("values");
        QTest::newRow("fixture") << fixtureValues();
        SettingsValues extremes = fixtureValues();
        // Int16 and Int32 fields at both ends of their range, a negative zero, a huge double, a
        // text with a four-byte character and an empty payment type.
        extremes.popupMenu1Row = -32768;
        extremes.listBox1Row = 32767;
        extremes.mainLeft = std::numeric_limits<int>::min();
        extremes.mainHeight = std::numeric_limits<int>::max();
        extremes.taxRate = -0.0;
        extremes.BackUpTime = 1e300;
        extremes.searchText = QString::fromUcs4(U"\U0001F600 \u00e9\u20ac");
        extremes.paymenttypes = {QString(), "x"};
        QTest::newRow("extremes") << extremes;
        QTest::newRow("all empty") << SettingsValues{};
    }
    void roundTripKeepsEverySection() {
        QFETCH(SettingsValues, values);
        SettingsValues read = prefilled();
        // Decoding into prefilled() exposes a field the round trip drops, since the caller's value
        // would remain.
        const auto result = SettingsFile::decode(SettingsFile::encode(values), read);
        QVERIFY(result.opened);
        QVERIFY(result.versionRead);
        QCOMPARE(result.version, 23);
        QVERIFY(result.versionPlausible);
        QCOMPARE(result.sectionsRead, 23);
        QVERIFY(result.complete);

        // No backup file stored keeps the one the caller already has.
        SettingsValues expected = values;
        if (values.databaseBackupFile.isEmpty())
            expected.databaseBackupFile = prefilled().databaseBackupFile;
        QVERIFY2(read == expected, qPrintable(describeDifferences(read, expected)));
    }

    void readsAVersion19FileWithOldTexts() {
        SettingsValues read = prefilled();
        // Old-form texts are read with one length byte each and must give the same characters as
        // the fixture's encoded texts.
        const auto result = SettingsFile::decode(version19File(), read);
        QCOMPARE(result.version, 19);
        QVERIFY(result.versionPlausible);
        // A version 19 file holds exactly 19 sections; the fields of sections 20, 21 and 23 keep
        // the caller's values.
        QCOMPARE(result.sectionsRead, 19);
        QVERIFY(result.complete);
        const SettingsValues expected = expectedFromVersion(19);
        QVERIFY2(read == expected, qPrintable(describeDifferences(read, expected)));
    }

    void readsOlderEncodedVersionsUpToTheirLastSection_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("version 20, the first with encoded texts") << 20;
        QTest::newRow("version 21") << 21;
        QTest::newRow("version 22") << 22;
    }
    void readsOlderEncodedVersionsUpToTheirLastSection() {
        QFETCH(int, version);
        // The fixture cut after the version's last section, with the version byte changed, is a
        // whole file of that version.
        const QByteArray bytes = fixtureOfVersion(version);
        QVERIFY(!bytes.isEmpty());
        SettingsValues read = prefilled();
        const auto result = SettingsFile::decode(bytes, read);
        QCOMPARE(result.version, version);
        QVERIFY(result.versionPlausible);
        QCOMPARE(result.sectionsRead, version);
        QVERIFY(result.complete);

        const SettingsValues pre = prefilled();
        const SettingsValues whole = fixtureValues();
        // A field from a section up to the version must match the fixture; any later field must
        // match the caller's.
        for (const Field& field : fieldsInFileOrder())
            QVERIFY2(field.same(read, field.section <= version ? whole : pre), field.name);
    }

    // A newer file's own sections follow the 23 known ones and are ignored; a version that
    // announces no section reads none, and bytes after it are damage.
    void versionsOutsideTheKnownRange_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("followed");
        QTest::addColumn<int>("sectionsRead");
        QTest::addColumn<bool>("complete");
        QTest::newRow("zero alone") << 0 << false << 0 << true;
        QTest::newRow("zero before sections") << 0 << true << 0 << false;
        QTest::newRow("negative before sections") << -5 << true << 0 << false;
        QTest::newRow("newer") << 30 << true << 23 << true;
        QTest::newRow("largest") << 32767 << true << 23 << true;
    }
    void versionsOutsideTheKnownRange() {
        QFETCH(int, version);
        QFETCH(bool, followed);
        QFETCH(int, sectionsRead);
        QFETCH(bool, complete);
        // Without sections the file is just two bytes that carry the version. With sections it is
        // the fixture plus four more bytes of the kind a newer version would hold as its own
        // sections.
        QByteArray bytes = followed ? readFixture() + QByteArray::fromHex("deadbeef") : "..";
        // The version is written big-endian: -5 gives 0xFF then 0xFB, and 32767 gives 0x7F then
        // 0xFF.
        bytes[0] = static_cast<char>((version >> 8) & 0xFF);
        bytes[1] = static_cast<char>(version & 0xFF);
        SettingsValues read = prefilled();
        const auto result = SettingsFile::decode(bytes, read);
        QCOMPARE(result.version, version);
        QVERIFY(!result.versionPlausible);
        QCOMPARE(result.sectionsRead, sectionsRead);
        QCOMPARE(result.complete, complete);
        // Damage is reported exactly when the read is not complete.
        QCOMPARE(result.damage.isEmpty(), complete);
        QVERIFY(read == (sectionsRead == 0 ? prefilled() : fixtureValues()));
    }

    // A file cut anywhere, between sections too, is damaged and gives nothing: not even the
    // sections before the cut, which a changed length may have moved as well.
    // Every cut reads nothing, except a file of version 20 that ends right before its print
    // columns: the format lets such a file end there, keeping the columns as they were. A later
    // version announces more sections after them, so a file of one that ends there is cut.
    void cutFileReadsNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SettingsValues>("whole");
        QTest::addColumn<int>("wholeBeforeColumns");
        QTest::newRow("version 23") << readFixture() << fixtureValues() << -1;
        for (int version : {22, 21})
            QTest::addRow("version %d", version)
                << fixtureOfVersion(version) << expectedFromVersion(version) << -1;
        QTest::newRow("version 20")
            << fixtureOfVersion(20) << expectedFromVersion(20) << kFixtureSection20;
        QTest::newRow("version 19") << version19File() << expectedFromVersion(19) << -1;
    }
    void cutFileReadsNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(SettingsValues, whole);
        QFETCH(int, wholeBeforeColumns);
        QVERIFY(!bytes.isEmpty());
        // Every prefix shorter than the whole file is tried, starting from no bytes at all.
        for (int length = 0; length < bytes.size(); ++length) {
            SettingsValues read = prefilled();
            const auto result = SettingsFile::decode(bytes.left(length), read);
            const QByteArray at = "at length " + QByteArray::number(length);
            // The version is an Int16, so it counts as read only once two bytes are there.
            QCOMPARE(result.versionRead, length >= 2);
            // For version 20 this length is 0x16E, six bytes before section 21, right before the
            // print column Booleans.
            if (length == wholeBeforeColumns) {
                QVERIFY2(result.complete, at.constData());
                for (const Field& field : fieldsInFileOrder())
                    QVERIFY2(field.same(read, field.section < 20 ? whole : prefilled()),
                             field.name);
                continue;
            }
            QVERIFY2(!result.complete, at.constData());
            QVERIFY2(!result.damage.isEmpty(), at.constData());
            QVERIFY2(read == prefilled(), at.constData());
        }
        // The whole file must still read complete and give every field, so each prefix above
        // failed only because it was cut.
        SettingsValues read = prefilled();
        QVERIFY(SettingsFile::decode(bytes, read).complete);
        QVERIFY2(read == whole, qPrintable(describeDifferences(read, whole)));
    }

    void fixtureAndPrefilledDifferInEveryField() {
        // The cut-file test can only tell a field applied from one kept when they differ.
        const SettingsValues pre = prefilled();
        for (const Field& field : fieldsInFileOrder()) {
            QVERIFY2(!field.same(pre, fixtureValues()), field.name);
            if (field.section < 20) QVERIFY2(!field.same(pre, expectedFromVersion(19)), field.name);
        }
    }

    // Lengths and counts that lead astray, and bytes left over, make the file damaged: nothing
    // of it is taken. An empty damage stands for any.
    void damagedLengthsReadNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("damage");
        // This text must match the decoder's damage message exactly.
        const QString cut = "it is cut short, or a length in it is wrong";
        const QByteArray fixture = readFixture();
        QByteArray negativeText = fixture;
        negativeText.replace(0x11, 2, QByteArray::fromHex("ffff"));
        QTest::newRow("negative text length in section 1") << negativeText << cut;
        QByteArray negativeBlob = fixture;
        negativeBlob.replace(0x1D, 2, QByteArray::fromHex("8000"));
        QTest::newRow("negative blob length in section 2") << negativeBlob << cut;
        // Section 14 starts with the payment count. 0x7FFF asks for 32767 entries, far more than
        // the bytes that remain.
        const QByteArray hugeCount = fixture.left(kFixtureSection14) + QByteArray::fromHex("7fff") +
                                     fixture.mid(kFixtureSection14 + 2);
        QTest::newRow("payment count beyond the data") << hugeCount << cut;
        // No writer writes a negative count, so the entries are not simply left out.
        const QByteArray negativeCount = fixture.left(kFixtureSection14) +
                                         QByteArray::fromHex("fffe") +
                                         fixture.mid(kFixtureSection15);
        // 0xFFFE is -2 as an Int16, and the entries are dropped by joining section 15 right after
        // the count; the read must still report damage.
        QTest::newRow("negative payment count") << negativeCount << cut;
        QByteArray shorterText = fixture;
        shorterText[0x12] = 0x07;
        // Every later field moves by a byte; where the read then ends depends on what it meets.
        QTest::newRow("a text length one short") << shorterText << QString();
        QTest::newRow("a byte over")
            << fixture + QByteArray(1, '\0') << "it holds bytes past its last setting";
        QByteArray olderVersion = fixture;
        // Version 22 stops before section 23, so that section's bytes are left over and the file
        // counts as damaged.
        olderVersion[1] = 22;
        QTest::newRow("version one lower")
            << olderVersion << "it holds bytes past its last setting";
    }
    void damagedLengthsReadNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, damage);
        SettingsValues read = prefilled();
        const auto result = SettingsFile::decode(bytes, read);
        QVERIFY(!result.complete);
        QVERIFY(!result.damage.isEmpty());
        if (!damage.isEmpty()) QCOMPARE(result.damage, damage);
        QVERIFY(read == prefilled());
    }

    // Every byte of a file holding a real lock password's hash, changed to every other value: a
    // change that reads whole never turns the lock into a clear password, which would then open
    // the lock instead of the owner's and be hashed over it at the next save. One that does not
    // read whole gives no password at all.
    void noChangedByteReadsAsAClearPassword() {
        // A real hash of a known password, checked with isHash so the lock starts out stored as a
        // hash before any byte changes.
        SettingsValues values = fixtureValues();
        values.thePassword = PasswordHash::hash("s3cret");
        QVERIFY(PasswordHash::isHash(values.thePassword));
        const QByteArray bytes = SettingsFile::encode(values);
        int clear = 0;
        QStringList found;
        // Each byte takes all 255 other values, one decode for each change.
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            for (int value = 0; value < 256; ++value) {
                if (static_cast<char>(value) == bytes[at]) continue;
                QByteArray changed = bytes;
                changed[at] = static_cast<char>(value);
                SettingsValues read = prefilled();
                const auto result = SettingsFile::decode(changed, read);
                // An incomplete read must leave the caller's values, password included, untouched.
                if (!result.complete) {
                    QVERIFY(read == prefilled());
                } else if (PasswordHash::kindOf(read.thePassword) == PasswordHash::Stored::Clear) {
                    // Every hit is counted, but only the first five are listed so the failure
                    // message stays short.
                    if (++clear <= 5)
                        found << QString("%1=%2:\"%3\"").arg(at).arg(value).arg(read.thePassword);
                }
            }
        }
        QVERIFY2(clear == 0, qPrintable(QString::number(clear) + " " + found.join(", ")));
    }

    void garbageNeverBreaksTheRead() {
        // A fixed seed makes every run try the same inputs, so a failure can be repeated.
        QRandomGenerator random(20240611);
        const QByteArray fixture = readFixture();
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes;
            if (round % 3 == 0) {
                // Pure noise, of any length.
                bytes.resize(random.bounded(600));
                for (char& c : bytes) c = static_cast<char>(random.bounded(256));
            } else {
                // The fixture with a few bytes changed reaches deep into the layout.
                bytes = fixture;
                for (int n = random.bounded(1, 6); n > 0; --n)
                    bytes[random.bounded(bytes.size())] = static_cast<char>(random.bounded(256));
                // Forcing version 23 on one third of the rounds keeps the version check from
                // rejecting the changed file before its sections are read.
                if (round % 3 == 2) bytes[1] = 23;
            }
            SettingsValues read = prefilled();
            const auto result = SettingsFile::decode(bytes, read);
            // Besides not crashing, the read never counts more than the 23 known sections, and a
            // complete read always has a version.
            QVERIFY(result.sectionsRead >= 0 && result.sectionsRead <= 23);
            QVERIFY(!result.complete || result.versionRead);
        }
    }

    // The stored values are the fixture changed by the first function; the read must equal the
    // fixture changed by the second.
    void valuesTheFormatCannotHold_data() {
        QTest::addColumn<Adjust>("stored");
        QTest::addColumn<Adjust>("readBack");
        const QString e(QChar(0x00E9));
        // 20000 é are 40000 bytes; the cut keeps 16383 of them, 32766 bytes, since one more é
        // would pass 32767.
        QTest::newRow("long text cut before a split character")
            << Adjust([e](SettingsValues& v) { v.CompanyName = e.repeated(20000); })
            << Adjust([e](SettingsValues& v) { v.CompanyName = e.repeated(16383); });
        // Page setups stop at 32767 bytes: 40000 x become 32767.
        QTest::newRow("long blob cut")
            << Adjust([](SettingsValues& v) { v.setupstring = QString(40000, 'x'); })
            << Adjust([](SettingsValues& v) { v.setupstring = QString(32767, 'x'); });
        // One byte for the slash and 16383 é at two bytes each fill 32767 exactly.
        QTest::newRow("long backup path cut")
            << Adjust([e](SettingsValues& v) { v.databaseBackupFile = "/" + e.repeated(17000); })
            << Adjust([e](SettingsValues& v) { v.databaseBackupFile = "/" + e.repeated(16383); });
        // Int16 fields are clamped, not wrapped: 70000 becomes 32767 rather than the 4464 a wrap
        // would give.
        QTest::newRow("Int16 fields clamped") << Adjust([](SettingsValues& v) {
            v.popupMenu1Row = 40000;
            v.vSaleType = -40000;
            v.shopcartList = 70000;
        }) << Adjust([](SettingsValues& v) {
            v.popupMenu1Row = 32767;
            v.vSaleType = -32768;
            v.shopcartList = 32767;
        });
        // The count is an Int16, so only the first 32767 payment types are kept.
        QTest::newRow("payment types beyond the Int16 count")
            << Adjust([](SettingsValues& v) { v.paymenttypes = QStringList(32770, "p"); })
            << Adjust([](SettingsValues& v) { v.paymenttypes = QStringList(32767, "p"); });
    }
    void valuesTheFormatCannotHold() {
        QFETCH(Adjust, stored);
        QFETCH(Adjust, readBack);
        SettingsValues values = fixtureValues();
        stored(values);
        SettingsValues expected = fixtureValues();
        readBack(expected);

        SettingsValues read = prefilled();
        const auto result = SettingsFile::decode(SettingsFile::encode(values), read);
        QVERIFY(result.complete);
        QVERIFY2(read == expected, qPrintable(describeDifferences(read, expected)));
    }

    void saveAndLoadGoThroughTheFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(SettingsFile::kFileName);

        // The first save uses a 5000-character address to make a longer file, so anything left of
        // it would show after the second save.
        SettingsValues longer = fixtureValues();
        longer.CompanyAddress = QString(5000, 'a');
        QVERIFY(SettingsFile::save(path, longer));
        // A second save replaces the file whole: nothing of the longer one remains.
        QVERIFY(SettingsFile::save(path, fixtureValues()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The second save must leave exactly the fixture's bytes, with no tail of the longer file.
        QCOMPARE(file.readAll().toHex(), readFixture().toHex());
        // Hidden entries are listed too, so a temporary file left behind by the save would fail
        // this.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{SettingsFile::kFileName});

        SettingsValues read = prefilled();
        const auto result = SettingsFile::load(path, read);
        QVERIFY(result.opened);
        QVERIFY(result.complete);
        QVERIFY(read == fixtureValues());
    }

    // It holds the lock password's hash: a new file and one that others could read before are
    // both left readable by their owner alone.
    void savedFileIsTheOwnersAlone_data() {
        QTest::addColumn<bool>("existedForAll");
        QTest::newRow("new file") << false;
        QTest::newRow("file readable by all before") << true;
    }
    void savedFileIsTheOwnersAlone() {
        QFETCH(bool, existedForAll);
        QTemporaryDir dir;
        const QString path = dir.filePath(SettingsFile::kFileName);
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (existedForAll) {
            QVERIFY(SettingsFile::save(path, fixtureValues()));
            QVERIFY(QFile::setPermissions(
                path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        QVERIFY(SettingsFile::save(path, fixtureValues()));
        // The user bits describe the running user and are masked out. What remains must be owner
        // read and write, with nothing for group or others.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);
    }

    void loadOfAMissingFileReadsNothing() {
        QTemporaryDir dir;
        SettingsValues read = prefilled();
        // A missing file is not opened and gives no reason, unlike the unreadable files below.
        const auto result = SettingsFile::load(dir.filePath("none.bin"), read);
        QVERIFY(!result.opened);
        QVERIFY(!result.versionRead);
        QCOMPARE(result.sectionsRead, 0);
        QVERIFY(result.unreadable.isEmpty());
        QVERIFY(read == prefilled());
    }

    // What is there but cannot be read is told apart from no file, with the system's reason.
    void loadTellsWhyAFileThereCannotBeRead_data() {
        QTest::addColumn<QString>("there");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder") << "folder"
                                  << "Not a regular file";
        QTest::newRow("a named pipe") << "pipe"
                                      << "Not a regular file";
        QTest::newRow("a read error") << "read error"
                                      << "Input/output error";
    }
    void loadTellsWhyAFileThereCannotBeRead() {
        QFETCH(QString, there);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath("Quorvel Settings.bin");
        if (there == "folder") QVERIFY(QDir(dir.path()).mkdir("Quorvel Settings.bin"));
        if (there == "pipe") makePipe(path);
        if (there == "read error") {
            QVERIFY(SettingsFile::save(path, fixtureValues()));
            // The read hook makes the read of an existing, valid file fail.
            platform::SafeFile::setReadHookForTesting([](const QString&) { return false; });
        }
        SettingsValues read = prefilled();
        const auto result = SettingsFile::load(path, read);
        // The hook is cleared before any check, so a failed check cannot leave it set for later
        // tests.
        platform::SafeFile::setReadHookForTesting({});
        QVERIFY(!result.opened);
        QCOMPARE(result.unreadable, why);
        QVERIFY(read == prefilled());
    }

    // Settings kept elsewhere through a symbolic link are saved there, and the link stays.
    void saveThroughALinkWritesItsFile() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("elsewhere"));
        const QString target = dir.filePath("elsewhere/settings.bin");
        writeFile(target, "old settings");
        const QString path = dir.filePath("Quorvel Settings.bin");
        // QFile::link makes path a symbolic link that points at target.
        QVERIFY(QFile::link(target, path));

        QVERIFY(SettingsFile::save(path, fixtureValues()));

        // The save writes through the link and does not replace it with a plain file.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
        SettingsValues read = prefilled();
        QVERIFY(SettingsFile::load(target, read).complete);
        QVERIFY(read == fixtureValues());
    }

    void saveIntoAMissingFolderFails() {
        QTemporaryDir dir;
        // The folder is never made, so the save has nowhere to write.
        QVERIFY(!SettingsFile::save(dir.filePath("no folder/settings.bin"), fixtureValues()));
    }
};

QTEST_MAIN(SettingsFileTest)
#include "SettingsFileTest.moc"
