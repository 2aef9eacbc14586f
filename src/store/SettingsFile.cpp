#include "store/SettingsFile.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/BinaryStream.h"
#include "platform/SafeFile.h"
#include "platform/TextEncoding.h"
#include "store/FileBounds.h"
#include "store/FileKindText.h"

using platform::BinaryReader;
using platform::BinaryWriter;
using platform::TextEncoding;

namespace {

// Cut to at most kMaxBytes without splitting a UTF-8 sequence: step back over continuation
// bytes (10xxxxxx) so the cut lands before the lead byte of the character that does not fit.
QByteArray fitLength(const QByteArray& bytes) {
    if (bytes.size() <= SettingsFile::kMaxBytes) return bytes;
    qsizetype cut = SettingsFile::kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return bytes.left(cut);
}

qint16 clampInt16(qsizetype value) {
    return static_cast<qint16>(std::clamp<qsizetype>(value, -32768, 32767));
}

void writeBlob(BinaryWriter& out, const QByteArray& bytes) {
    const QByteArray fitted = fitLength(bytes);
    out.writeInt16(static_cast<qint16>(fitted.size()));
    out.writeBytes(fitted);
}

// The reserved texts carry no encoding: False and a zero length.
void writeEmptyTextWithoutEncoding(BinaryWriter& out) {
    out.writeBool(false);
    out.writeInt16(0);
}

// Reads fields in file order. Once the data runs out every later read fails too; a value the
// format forbids (a negative count) fails the read as well.
class FieldReader {
public:
    FieldReader(BinaryReader& in, bool oldForm) : in_(in), oldForm_(oldForm) {}

    bool ok() const { return !in_.failed() && !forbidden_; }

    void int16(int& into) { apply(static_cast<int>(in_.readInt16()), into); }
    void int32(int& into) { apply(static_cast<int>(in_.readInt32()), into); }
    void boolean(bool& into) { apply(in_.readBool(), into); }
    void real(double& into) { apply(in_.readDouble(), into); }
    void text(QString& into) { apply(SettingsFile::ReadString(in_, oldForm_), into); }
    void skipText() { SettingsFile::ReadString(in_, oldForm_); }

    // A blob's length is Int16 in every version; a negative one reads as a cut file.
    QByteArray blobBytes() { return in_.readBytes(in_.readInt16()); }
    void blob(QString& into) { apply(TextEncoding::decodeUnknown(blobBytes()), into); }

    // Entries are read one by one rather than reserved, so an absurd count ends with the data
    // instead of allocating for it. No writer writes a negative count: it is a changed byte.
    void textList(QStringList& into) {
        const qint16 count = in_.readInt16();
        if (count < 0) forbidden_ = true;
        QStringList entries;
        for (int i = 0; i < count && ok(); ++i)
            entries.append(SettingsFile::ReadString(in_, oldForm_));
        apply(entries, into);
    }

    // The six columns are one field: a file that ends inside them leaves all six as they were.
    void columns(std::array<bool, 6>& into) {
        std::array<bool, 6> read{};
        for (bool& column : read) column = in_.readBool();
        apply(read, into);
    }

    void skip(qsizetype bytes) { in_.readBytes(static_cast<int>(bytes)); }

private:
    template <typename T>
    void apply(const T& value, T& into) {
        if (ok()) into = value;
    }

    BinaryReader& in_;
    bool oldForm_;
    bool forbidden_ = false;
};

void readSection(int section, FieldReader& f, SettingsValues& v) {
    switch (section) {
        case 1:
            f.int16(v.popupMenu1Row);
            f.text(v.searchText);
            f.int16(v.listBox1Row);
            break;
        case 2:
            f.blob(v.setupstring);
            break;
        case 3:
            f.int16(v.popupMenu3Row);
            f.int16(v.vSaleType);
            break;
        case 4:
            f.int16(v.popupMenu2Row);
            f.int32(v.mainLeft);
            f.int32(v.mainTop);
            f.int32(v.mainWidth);
            f.int32(v.mainHeight);
            break;
        case 5:
            f.text(v.Currency);
            f.boolean(v.Cartvisible);
            f.int32(v.cartX);
            f.int32(v.cartY);
            f.int32(v.cartWidth);
            f.int32(v.cartHeight);
            break;
        case 6:
            f.real(v.taxRate);
            break;
        case 7:
            f.int32(v.ShowLast);
            f.int32(v.limitResults);
            f.int32(v.limitMonth);
            f.boolean(v.printreceipt);
            f.boolean(v.showtoday);
            break;
        case 8:
            f.text(v.CompanyName);
            f.text(v.CompanyAddress);
            break;
        case 9:
            f.blob(v.ReceiptSetup);
            break;
        case 10:
            f.int16(v.listSortColumn);
            f.int16(v.shopcartList);
            break;
        case 11:
            f.boolean(v.detailCollapsed);
            break;
        case 12:
            f.skipText();
            f.skipText();
            break;
        case 13:
            f.text(v.thePassword);
            break;
        case 14:
            f.textList(v.paymenttypes);
            break;
        case 15:
            f.boolean(v.useWholeSale);
            break;
        case 16:
            f.int32(v.rTextSize);
            f.text(v.rTextFont);
            break;
        case 17:
            f.boolean(v.DoBackUp);
            f.real(v.BackUpTime);
            break;
        case 18:
            f.boolean(v.useInvoice);
            break;
        case 19:
            f.blob(v.invoiceSetup);
            break;
        case 20:
            f.columns(v.PrintInventoryColumns);
            break;
        case 21: {
            // No reference stored (n = 0) keeps the choice the caller already has.
            const QByteArray path = f.blobBytes();
            if (f.ok() && !path.isEmpty()) v.databaseBackupFile = TextEncoding::decodeUnknown(path);
            break;
        }
        case 22:
            f.skip(1 + 4 * 4 + 1);
            break;
        case 23:
            f.boolean(v.useAutoCheckout);
            break;
    }
}

}  // namespace

void SettingsFile::WriteString(BinaryWriter& out, const QString& text) {
    const QByteArray bytes = fitLength(text.toUtf8());
    out.writeBool(true);
    out.writeInt32(TextEncoding::kUtf8.base);
    out.writeInt32(TextEncoding::kUtf8.variant);
    out.writeInt32(TextEncoding::kUtf8.format);
    out.writeInt16(static_cast<qint16>(bytes.size()));
    out.writeBytes(bytes);
}

QString SettingsFile::ReadString(BinaryReader& in, bool oldForm) {
    if (oldForm) {
        const QByteArray bytes = in.readBytes(in.readUInt8());
        return in.failed() ? QString() : TextEncoding::decodeUnknown(bytes);
    }
    const bool hasEncoding = in.readBool();
    platform::EncodingTriple triple;
    if (hasEncoding) {
        triple.base = in.readInt32();
        triple.variant = in.readInt32();
        triple.format = in.readInt32();
    }
    const QByteArray bytes = in.readBytes(in.readInt16());
    if (in.failed()) return QString();
    return hasEncoding ? TextEncoding::decode(bytes, triple) : TextEncoding::decodeUnknown(bytes);
}

QByteArray SettingsFile::encode(const SettingsValues& v) {
    BinaryWriter out;
    out.writeInt16(kVersion);

    out.writeInt16(clampInt16(v.popupMenu1Row));
    WriteString(out, v.searchText);
    out.writeInt16(clampInt16(v.listBox1Row));

    writeBlob(out, v.setupstring.toUtf8());

    out.writeInt16(clampInt16(v.popupMenu3Row));
    out.writeInt16(clampInt16(v.vSaleType));

    out.writeInt16(clampInt16(v.popupMenu2Row));
    out.writeInt32(v.mainLeft);
    out.writeInt32(v.mainTop);
    out.writeInt32(v.mainWidth);
    out.writeInt32(v.mainHeight);

    WriteString(out, v.Currency);
    out.writeBool(v.Cartvisible);
    out.writeInt32(v.cartX);
    out.writeInt32(v.cartY);
    out.writeInt32(v.cartWidth);
    out.writeInt32(v.cartHeight);

    out.writeDouble(v.taxRate);

    out.writeInt32(v.ShowLast);
    out.writeInt32(v.limitResults);
    out.writeInt32(v.limitMonth);
    out.writeBool(v.printreceipt);
    out.writeBool(v.showtoday);

    WriteString(out, v.CompanyName);
    WriteString(out, v.CompanyAddress);

    writeBlob(out, v.ReceiptSetup.toUtf8());

    out.writeInt16(clampInt16(v.listSortColumn));
    out.writeInt16(clampInt16(v.shopcartList));

    out.writeBool(v.detailCollapsed);

    writeEmptyTextWithoutEncoding(out);
    writeEmptyTextWithoutEncoding(out);

    WriteString(out, v.thePassword);

    // The count is an Int16: only as many entries as it can announce are written.
    const qint16 paymentCount = clampInt16(v.paymenttypes.size());
    out.writeInt16(paymentCount);
    for (int i = 0; i < paymentCount; ++i) WriteString(out, v.paymenttypes[i]);

    out.writeBool(v.useWholeSale);

    out.writeInt32(v.rTextSize);
    WriteString(out, v.rTextFont);

    out.writeBool(v.DoBackUp);
    out.writeDouble(v.BackUpTime);

    out.writeBool(v.useInvoice);

    writeBlob(out, v.invoiceSetup.toUtf8());

    for (bool column : v.PrintInventoryColumns) out.writeBool(column);

    writeBlob(out, v.databaseBackupFile.toUtf8());

    out.writeBool(true);
    for (int i = 0; i < 4; ++i) out.writeInt32(0);
    out.writeBool(false);

    out.writeBool(v.useAutoCheckout);
    return out.data();
}

SettingsFile::ReadResult SettingsFile::decode(const QByteArray& bytes, SettingsValues& into) {
    ReadResult result;
    result.opened = true;
    const QString cut = QStringLiteral("it is cut short, or a length in it is wrong");
    BinaryReader in(bytes);
    const qint16 version = in.readInt16();
    if (in.failed()) {
        result.damage = cut;
        return result;
    }
    result.versionRead = true;
    result.version = version;
    result.versionPlausible = version >= 1 && version <= kVersion;

    // Read into a copy: a file that does not read whole gives nothing, not even its first
    // sections, since a changed length moves every field after it into another.
    SettingsValues read = into;
    const int sections = std::clamp<int>(version, 0, kVersion);
    constexpr int kPrintColumnsSection = 20;
    FieldReader fields(in, version < kFirstEncodedVersion);
    bool endsAtItsGuard = false;
    for (int section = 1; section <= sections; ++section) {
        // Some writers of version 20 left its one section, the print columns, out: such a file
        // is whole, and the columns keep their values. A later version announces the sections
        // after them as well, so a file of one that ends here is cut.
        if (section == kPrintColumnsSection && version == kPrintColumnsSection && in.atEnd()) {
            endsAtItsGuard = true;
            break;
        }
        readSection(section, fields, read);
        if (!fields.ok()) break;
        result.sectionsRead = section;
    }
    if (result.sectionsRead < sections && !endsAtItsGuard) result.damage = cut;
    // Only a newer version has sections after the known ones; any other file ends with its
    // last section, and bytes past it are fields that a changed length moved.
    else if (version <= kVersion && !in.atEnd())
        result.damage = QStringLiteral("it holds bytes past its last setting");
    result.complete = result.damage.isEmpty();
    if (result.complete) into = read;
    return result;
}

SettingsFile::Saved SettingsFile::save(const QString& path, const SettingsValues& values) {
    Saved saved;
    if (platform::SafeFile::mayNotChange(path)) {
        saved.refused = true;
        return saved;
    }
    // It holds the lock password's hash, which others on the machine could attack at leisure.
    saved.written = platform::SafeFile::write(path, encode(values),
                                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!saved.written) saved.why = platform::SafeFile::lastError();
    return saved;
}

SettingsFile::ReadResult SettingsFile::load(const QString& path, SettingsValues& into) {
    const FileBounds::Read read = FileBounds::read(FileBounds::Kind::Settings, path);
    if (read.bytes) {
        ReadResult result = decode(*read.bytes, into);
        if (!result.complete) result.unreadable = QStringLiteral("it is damaged: ") + result.damage;
        return result;
    }
    ReadResult result;
    // No file is a first start; anything else there is the shop's settings, out of reach: a
    // link that loops or leads nowhere too (the file it stands for may be on a drive that is
    // not there now).
    switch (platform::SafeFile::kindOf(path)) {
        case platform::SafeFile::Kind::Nothing:
            break;
        case platform::SafeFile::Kind::Unreachable:
            // A link that cannot be followed is still something the owner put there.
            if (QFileInfo(path).isSymLink()) result.unreadable = read.why;
            break;
        case platform::SafeFile::Kind::LinkToNothing:
            result.unreadable = FileKindText::of(path);
            break;
        default:
            result.unreadable = read.why;
    }
    return result;
}
