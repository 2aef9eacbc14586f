/*
 * Keeps the list of ended journals in its file. read() checks whether the file is there, reads it
 * within its bound through SafeFile and parses it. note() reads the file anew each time, adds one
 * key, lets the oldest keys go when there are too many, and writes the whole list back.
 * setAsideDamaged() renames a list that cannot be parsed and writes a fresh one in its place.
 * bytes() writes the same layout that parse() reads.
 */
#include "store/EndedJournals.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "platform/AppFolder.h"
#include "platform/SafeFile.h"

using platform::SafeFile;

namespace {

const QByteArray kHead = QByteArrayLiteral("Quorvel ended journals 1");
const QByteArray kBefore = QByteArrayLiteral("before ");

std::optional<qint64> wholeNumber(const QByteArray& text) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // toLongLong takes a sign, so both "-1" and "+5" are refused here; only plain digits pass.
    if (!ok || number < 0 || text.startsWith('+')) return std::nullopt;
    return number;
}

}  // namespace

QString EndedJournals::path() {
    return platform::AppFolder::filePath(QStringLiteral(".journal/.ended"));
}

QByteArray EndedJournals::keyOf(const QString& id) {
    // A digest keeps every line short and free of line ends, whatever a journal calls its id.
    return QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
}

std::optional<EndedJournals> EndedJournals::load() { return read().list; }

EndedJournals::Loaded EndedJournals::read() {
    // A link that leads nowhere does not count as a missing file: it goes on to the read and is
    // reported, rather than taken as an empty list.
    if (!QFileInfo::exists(path()) && !QFileInfo(path()).isSymLink()) return {EndedJournals()};
    const SafeFile::Checked file = SafeFile::readChecked(path(), kMaxBytes);
    if (file.outcome == SafeFile::ReadOutcome::Failed) return {std::nullopt, true};
    // Any outcome other than Read or Failed leaves both fields empty, so the caller treats the
    // file like one that is no list of this kind.
    if (file.outcome != SafeFile::ReadOutcome::Read) return {};
    return {parse(file.bytes)};
}

std::optional<QString> EndedJournals::setAsideDamaged() {
    const Loaded now = read();
    if (now.list || now.unread) return std::nullopt;
    const QDir folder = QFileInfo(path()).dir();
    QString aside;
    // Tries ".ended.damaged", then ".ended.damaged1" up to ".ended.damaged99". An outcome that is
    // neither Written nor Failed moves on to the next name.
    for (int attempt = 0; attempt < 100 && aside.isEmpty(); ++attempt) {
        const QString name =
            QStringLiteral(".ended.damaged") + (attempt ? QString::number(attempt) : QString());
        const SafeFile::NewFile moved = SafeFile::renameNoReplace(path(), folder.filePath(name));
        if (moved == SafeFile::NewFile::Failed) return std::nullopt;
        if (moved == SafeFile::NewFile::Written) aside = name;
    }
    if (aside.isEmpty()) return std::nullopt;
    EndedJournals fresh;
    // Setting "before" to now makes tooOld() true for every journal written up to this moment.
    fresh.before_ = QDateTime::currentMSecsSinceEpoch();
    if (SafeFile::write(path(), fresh.bytes())) return aside;
    // Without a list every journal would run: the damaged one goes back, to be told again.
    SafeFile::renameNoReplace(folder.filePath(aside), path());
    return std::nullopt;
}

std::optional<EndedJournals> EndedJournals::parse(const QByteArray& bytes) {
    // A sound file ends with CR, so the split ends with an empty element: "head\rbefore 0\r" gives
    // three parts and no entries.
    QList<QByteArray> lines = bytes.split('\r');
    if (lines.size() < 3 || !lines.last().isEmpty() || lines.value(0) != kHead ||
        !lines.value(1).startsWith(kBefore))
        return std::nullopt;
    lines.removeLast();
    EndedJournals ended;
    const std::optional<qint64> before = wholeNumber(lines.value(1).mid(kBefore.size()));
    if (!before) return std::nullopt;
    ended.before_ = *before;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype space = line.indexOf(' ');
        const std::optional<qint64> written = wholeNumber(line.left(space));
        const QByteArray key = line.mid(space + 1);
        // When there is no space, left(-1) takes the whole line, so that case is refused only
        // here. The key must have the 32 characters that keyOf() gives.
        if (space < 0 || !written || key.size() != 32) return std::nullopt;
        ended.entries_ << Entry{*written, key};
        ended.keys_.insert(key);
    }
    return ended;
}

QByteArray EndedJournals::bytes() const {
    QByteArray out = kHead + '\r' + kBefore + QByteArray::number(before_) + '\r';
    for (const Entry& entry : entries_)
        out += QByteArray::number(entry.written) + ' ' + entry.key + '\r';
    return out;
}

bool EndedJournals::ended(const QString& id) const { return keys_.contains(keyOf(id)); }

// A zero means no id was ever let go. A time equal to "before" counts as too old: with before
// 1000, a journal written at 1000 cannot be told.
bool EndedJournals::tooOld(qint64 written) const { return before_ > 0 && written <= before_; }

bool EndedJournals::note(const QString& id, qint64 written,
                         const std::function<qint64()>& oldestWaiting) {
    std::optional<EndedJournals> ended = load();
    if (!ended) return false;
    const QByteArray key = keyOf(id);
    // An id that is already noted writes nothing and still succeeds.
    if (ended->keys_.contains(key)) return true;
    ended->entries_ << Entry{written, key};
    if (ended->entries_.size() > kKeep) {
        // The oldest go first, but none that a journal still waiting could be told by, unless
        // the file would grow past its bound.
        std::stable_sort(ended->entries_.begin(), ended->entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.written < b.written; });
        // An empty function counts as 0, so no entry is dropped for being older than a waiting
        // journal, only for the kMostKept bound.
        const qint64 waiting = oldestWaiting ? oldestWaiting() : 0;
        // With 257 entries, the oldest written at 500 and a waiting journal at 800, the oldest is
        // dropped. With the waiting journal at 400 it is kept.
        while (ended->entries_.size() > kKeep && (ended->entries_.size() > kMostKept ||
                                                  ended->entries_.constFirst().written < waiting)) {
            // The max keeps "before" from moving back when a dropped entry is older than an
            // earlier cut.
            ended->before_ = std::max(ended->before_, ended->entries_.constFirst().written);
            ended->entries_.removeFirst();
        }
    }
    // Creates the ".journal" folder if it is missing, so that the first note can write the file.
    QDir().mkpath(QFileInfo(path()).path());
    return SafeFile::write(path(), ended->bytes());
}
