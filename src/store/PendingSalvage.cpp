#include "store/PendingSalvage.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AppFolder.h"
#include "platform/SafeFile.h"
#include "store/FileBounds.h"
#include "store/SealedText.h"

using platform::SafeFile;

namespace {

const QByteArray kHead = QByteArrayLiteral("Quorvel salvage 1 ");

// The name a body of one CR-ended line holds; none for anything else.
std::optional<QString> nameOf(const QByteArray& body) {
    if (!body.endsWith('\r')) return std::nullopt;
    const QByteArray name = body.chopped(1);
    if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains('\0'))
        return std::nullopt;
    return QString::fromUtf8(name);
}

// Only a name of the folder itself: the note never leads the salvage elsewhere.
bool inFolder(const QString& name) {
    return !name.contains(u'/') && name != QStringLiteral(".") && name != QStringLiteral("..");
}

PendingSalvage::Noted refused(const QString& why) {
    return {PendingSalvage::Noted::State::Refused, QString(), why};
}

// The system failed a look-up or read of the note or of its file, as it said.
PendingSalvage::Noted unreadable(const QString& what) {
    return {PendingSalvage::Noted::State::Unreadable, QString(),
            QStringLiteral("%1: the system said \"%2\"").arg(what, SafeFile::lastError())};
}

// A note's write cut short leaves its hidden temporary file (".<note's name>.<letters>")
// beside it: no one's, since the note it was to become was written anew or is not needed.
void removeLeftTemporaries() {
    const QDir folder(platform::AppFolder::path());
    const QString pattern =
        QStringLiteral(".%1.*").arg(QFileInfo(PendingSalvage::path()).fileName());
    for (const QString& name :
         folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        SafeFile::remove(folder.filePath(name));
}

}  // namespace

QString PendingSalvage::path() {
    return platform::AppFolder::filePath(QStringLiteral(".ItemsDatabase-salvage"));
}

QByteArray PendingSalvage::bytes(const QString& name) {
    const QByteArray body = name.toUtf8() + '\r';
    return SealedText::seal(kHead, body.size(), body);
}

std::optional<QString> PendingSalvage::parse(const QByteArray& bytes) {
    if (!bytes.startsWith(kHead)) {
        // An older version's note: the name alone.
        return nameOf(bytes);
    }
    const std::optional<SealedText::Opened> opened = SealedText::open(bytes, kHead);
    if (!opened || !opened->sound || opened->count != opened->body.size()) return std::nullopt;
    return nameOf(opened->body);
}

bool PendingSalvage::note(const QString& kept) {
    removeLeftTemporaries();
    return SafeFile::writeInPlace(path(), bytes(QFileInfo(kept).fileName()));
}

PendingSalvage::Noted PendingSalvage::noted() {
    const std::optional<SafeFile::Entry> note = SafeFile::lookUp(path());
    if (!note) return unreadable(QStringLiteral("could not be looked up"));
    if (note == SafeFile::Entry::Nothing) return {};
    const SafeFile::Checked read = SafeFile::readChecked(
        path(), FileBounds::most(FileBounds::Kind::PendingSalvage), SafeFile::Links::Refuse);
    switch (read.outcome) {
        case SafeFile::ReadOutcome::Read:
            break;
        case SafeFile::ReadOutcome::Missing:
            return {};
        case SafeFile::ReadOutcome::TooLarge:
            return refused(QStringLiteral("is ") +
                           FileBounds::tooLarge(FileBounds::Kind::PendingSalvage));
        case SafeFile::ReadOutcome::NotAFile:
            return refused(note == SafeFile::Entry::Link
                               ? QStringLiteral("is a link, which is never followed")
                               : QStringLiteral("is not a regular file"));
        case SafeFile::ReadOutcome::Failed:
            return unreadable(QStringLiteral("could not be read"));
    }
    const std::optional<QString> name = parse(read.bytes);
    if (!name) return refused(QStringLiteral("does not read whole"));
    const QString named = QStringLiteral("names \"%1\", which ").arg(*name);
    if (!inFolder(*name))
        return refused(named + QStringLiteral("is no file of the program's folder"));
    const QString file = platform::AppFolder::filePath(*name);
    const std::optional<SafeFile::Entry> entry = SafeFile::lookUp(file);
    if (!entry) return unreadable(named + QStringLiteral("could not be looked up"));
    switch (*entry) {
        case SafeFile::Entry::File:
            return {Noted::State::Named, file, QString()};
        case SafeFile::Entry::Link:
            return refused(
                QStringLiteral("names \"%1\", a link, which is never followed").arg(*name));
        case SafeFile::Entry::Nothing:
            return refused(named + QStringLiteral("is not there"));
        case SafeFile::Entry::Other:
            break;
    }
    return refused(named + QStringLiteral("is not a regular file"));
}

bool PendingSalvage::mayBeThere() { return SafeFile::lookUp(path()) != SafeFile::Entry::Nothing; }

void PendingSalvage::clear() {
    // A start with no note, the common one, leaves the folder unlisted: a note's write cut short
    // is tidied by the start that writes the note again.
    if (!mayBeThere()) return;
    SafeFile::remove(path());
    removeLeftTemporaries();
}
