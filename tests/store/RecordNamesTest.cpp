/*
 * Checks that RecordNames::within answers, for a folder and a span of seconds, exactly what a
 * direct listing of the folder gives, after each of a long run of changes made between calls: new,
 * renamed, moved and deleted records, hard and symbolic links, odd names, an overflowed change
 * queue and the folder replaced at its path. Further slots check that two folders and a missing
 * one each answer on their own, and that a forked child's calls leave the parent's next answer
 * right. The last slot checks platform::FolderWatch directly: it must report additions and
 * removals in order, and a failing take() must mark an overflowed queue.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>
#include <functional>

#include "platform/FolderWatch.h"
#include "store/RecordNames.h"

namespace {

// The name of the record of `seconds` since 1904.
QString recordName(qint64 seconds) {
    // The magnitude is zero-padded to 20 digits and a minus sign is put before it. For example,
    // -500 gives "-00000000000000000500" and 3'800'000'000 gives "00000000003800000000".
    const QString digits = QString::number(std::abs(seconds)).rightJustified(20, u'0');
    return seconds < 0 ? u'-' + digits : digits;
}

// The spans every step is looked at through: a day, its edges, the years before 1904, all.
const std::pair<double, double> kSpans[] = {
    {3'800'000'000.0, 3'800'086'400.0},
    {3'799'999'999.0, 3'800'000'001.0},
    {-1'000'000.0, 1.0},
    {-1e30, 1e30},
};

// What a plain listing of `folder` gives for [from, to): the files and links to files whose
// names are 20 digits, after a minus sign for a date before 1904, within the span.
QStringList listedBy(const QString& folder, double from, double to) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QString::fromLatin1(entry->d_name);
        // This rejects names that are not exactly 20 digits, such as "0000000000000000000x",
        // "3800000000", a 21-digit name or a name starting with a dot. These are the names of no
        // record that the test makes.
        static const QRegularExpression shape(QStringLiteral("^-?[0-9]{20}$"));
        if (!shape.match(name).hasMatch()) continue;
        // The string "-00000000000000000000" reads as -0.0, which compares equal to 0. Both zeros
        // therefore fall in the span {-1'000'000, 1}.
        const double seconds = name.toDouble();
        // stat follows symbolic links, so a link to a record counts as a record. A dangling link
        // or a looping link makes stat fail, and a folder fails S_ISREG, so all three are left
        // out.
        struct stat target {};
        if (seconds >= from && seconds < to &&
            ::stat(QFile::encodeName(folder + u'/' + name).constData(), &target) == 0 &&
            S_ISREG(target.st_mode))
            names << name;
    }
    ::closedir(dir);
    // Sorting makes the comparison independent of readdir order. Each caller sorts the result of
    // within the same way.
    names.sort();
    return names;
}

// This succeeds only if the file opens and all 5 bytes are written. A file that already exists is
// truncated and rewritten.
bool make(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("sale\r") == 5;
}

}  // namespace

class RecordNamesTest : public QObject {
    Q_OBJECT

private slots:
    // Each change to the folder between two looks, by this copy or any other: every look gives
    // what a plain listing of the folder gives at that moment.
    void everyLookGivesWhatTheFolderHolds() {
        QTemporaryDir root;
        const QString shop = root.filePath(QStringLiteral("shop"));
        const QString folder = shop + QStringLiteral("/Transactions");
        const QString other = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(other));
        const auto in = [&](qint64 seconds) { return folder + u'/' + recordName(seconds); };
        const auto link = [](const QString& target, const QString& name) {
            return ::symlink(QFile::encodeName(target).constData(),
                             QFile::encodeName(name).constData()) == 0;
        };
        // The five first records test the span edges. For {day, day + 86'400}, only day, day + 100
        // and day + 86'399 fall inside. For {day - 1, day + 1}, only day falls inside.
        const qint64 day = 3'800'000'000;
        for (qint64 seconds : {day - 100, day, day + 100, day + 86'399, day + 86'400})
            QVERIFY(make(in(seconds)));

        // The steps run in order, and each builds on the state the previous ones left. Each step
        // returns whether its change took place.
        const std::pair<const char*, std::function<bool()>> steps[] = {
            {"none", [] { return true; }},
            {"a record made in the day", [&] { return make(in(day + 500)); }},
            {"a record made after it", [&] { return make(in(day + 90'000)); }},
            {"renamed into the day",
             [&] { return QFile::rename(in(day + 90'000), in(day + 600)); }},
            {"renamed out of it", [&] { return QFile::rename(in(day + 600), in(day - 5)); }},
            {"renamed over another",
             [&] {
                 // This uses ::rename because QFile::rename returns false when the target exists,
                 // and here the target must be replaced.
                 return ::rename(QFile::encodeName(in(day + 500)).constData(),
                                 QFile::encodeName(in(day + 100)).constData()) == 0;
             }},
            {"moved in from another folder",
             [&] {
                 return make(other + QStringLiteral("/x")) &&
                        QFile::rename(other + QStringLiteral("/x"), in(day + 700));
             }},
            {"moved out",
             [&] { return QFile::rename(in(day + 700), other + QStringLiteral("/y")); }},
            {"deleted", [&] { return QFile::remove(in(day + 86'399)); }},
            {"a second name of a record",
             [&] {
                 // A hard link gives one file two names. Both names are regular files, so both
                 // must be listed.
                 return ::link(QFile::encodeName(in(day)).constData(),
                               QFile::encodeName(in(day + 800)).constData()) == 0;
             }},
            {"links: to a record, to nothing, looping",
             [&] {
                 // The three links are, in order: one to an existing record, one to a name that
                 // does not exist, and one that points at itself.
                 return link(in(day), in(day + 900)) && link(in(day + 12'345), in(day + 901)) &&
                        link(in(day + 902), in(day + 902));
             }},
            {"a folder under a record's name", [&] { return QDir().mkdir(in(day + 1000)); }},
            {"names of no record",
             [&] {
                 return make(folder + QStringLiteral("/0000000000000000000x")) &&
                        make(folder + QStringLiteral("/3800000000")) &&
                        make(folder + QStringLiteral("/000000000003800000001")) &&
                        make(folder + QStringLiteral("/.00000000003800000002"));
             }},
            {"before 1904, and both zeros",
             [&] {
                 return make(in(-500)) && make(in(0)) &&
                        make(folder + QStringLiteral("/-00000000000000000000"));
             }},
            {"beyond any date",
             [&] { return make(folder + QStringLiteral("/99999999999999999999")); }},
            {"more changes than the system's queue holds",
             [&] {
                 // If the inotify limit cannot be read, 16'384 is assumed. Creating and removing
                 // files queued + 1 times, over 40 names, outruns the queue. The final make leaves
                 // one record behind, which later lookups must report.
                 QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
                 const int queued =
                     limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt() : 16'384;
                 for (int i = 0; i <= queued; ++i)
                     if (!make(in(day + 2000 + i % 40)) || !QFile::remove(in(day + 2000 + i % 40)))
                         return false;
                 return make(in(day + 2001));
             }},
            {"the folder put aside and another made in its place",
             [&] {
                 // The folder is renamed aside and a new one is made at the same path. Lookups
                 // must report the new folder's single record and nothing from the old one.
                 return QDir().rename(folder, root.filePath(QStringLiteral("old"))) &&
                        QDir().mkdir(folder) && make(in(day + 42));
             }},
            {"the folder that holds it moved and another made at the path",
             [&] {
                 // Moving the parent carries the folder with it. A fresh folder is then made at
                 // the old path.
                 return QDir().rename(shop, root.filePath(QStringLiteral("moved"))) &&
                        QDir().mkpath(folder) && make(in(day + 43)) && make(in(day + 44));
             }},
            {"changed after the folder came back",
             [&] { return QFile::remove(in(day + 43)) && make(in(day + 45)); }},
        };
        for (const auto& [what, step] : steps) {
            QVERIFY2(step(), what);
            for (const auto& [from, to] : kSpans) {
                // The result must hold a value after every step. Its order is not relied on, so it
                // is sorted before comparing.
                std::optional<QStringList> found = RecordNames::within(folder, from, to);
                QVERIFY2(found, what);
                found->sort();
                QCOMPARE(*found, listedBy(folder, from, to));
            }
        }
        // After letting go, the folder is listed afresh and gives the same.
        RecordNames::forget();
        std::optional<QStringList> found = RecordNames::within(folder, -1e30, 1e30);
        QVERIFY(found);
        found->sort();
        QCOMPARE(*found, listedBy(folder, -1e30, 1e30));
    }

    // Looks at two folders in turn, and at one not made yet, each give their own.
    void eachFolderGivesItsOwn() {
        QTemporaryDir root;
        const QString a = root.filePath(QStringLiteral("a"));
        const QString b = root.filePath(QStringLiteral("b"));
        QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
        QVERIFY(make(a + u'/' + recordName(10)) && make(b + u'/' + recordName(20)));
        for (int turn = 0; turn < 3; ++turn) {
            // Comparing the std::optional with a QStringList fails on an empty optional. A missing
            // folder must therefore give an engaged, empty list.
            QCOMPARE(RecordNames::within(a, 0, 100), QStringList{recordName(10)});
            QCOMPARE(RecordNames::within(b, 0, 100), QStringList{recordName(20)});
            QCOMPARE(RecordNames::within(root.filePath(QStringLiteral("none")), 0, 100),
                     QStringList());
            // Each added name has 1000 + turn seconds, which lies outside [0, 100). The expected
            // answers therefore stay the same on every turn.
            QVERIFY(make(a + u'/' + recordName(1000 + turn)));
        }
    }

    // A child process made by fork() shares the parent's queue of reports: its own looks must
    // not take the reports the parent's next look needs.
    void aForkedChildLeavesTheParentsReports() {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Transactions"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(make(folder + u'/' + recordName(10)));
        QCOMPARE(RecordNames::within(folder, 0, 100), QStringList{recordName(10)});
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child adds record 20 and looks, then leaves through _exit. This skips the forked
        // copy's exit handlers and Qt teardown.
        if (child == 0) {
            const bool made = make(folder + u'/' + recordName(20));
            const std::optional<QStringList> found = RecordNames::within(folder, 0, 100);
            ::_exit(made && found && found->size() == 2 ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::optional<QStringList> found = RecordNames::within(folder, 0, 100);
        QVERIFY(found);
        found->sort();
        // The parent must see both records, even though the child's own look ran in between.
        QCOMPARE(*found, (QStringList{recordName(10), recordName(20)}));
    }

    // On this computer's own disks the system reports each change of a folder, in order; a
    // queue that ran over says so.
    void theSystemReportsEachChange() {
        QTemporaryDir root;
        platform::FolderWatch watch;
        // FolderWatch::start fails on file systems that do not report changes, so the test is
        // skipped there.
        if (!watch.start(root.path()))
            QSKIP("the temporary folder lies on a file system whose changes are not reported");
        QStringList told;
        const auto take = [&] {
            return watch.take([&](platform::FolderWatch::Change change, const char* name) {
                told << (change == platform::FolderWatch::Change::Added ? u'+' : u'-') +
                            QString::fromLatin1(name);
            });
        };
        QVERIFY(make(root.filePath(QStringLiteral("a"))));
        QVERIFY(
            QFile::rename(root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("b"))));
        QVERIFY(QFile::remove(root.filePath(QStringLiteral("b"))));
        QVERIFY(take());
        // A rename is reported as a removal of the old name followed by an addition of the new
        // name, between the creation of "a" and the deletion of "b".
        QCOMPARE(told, (QStringList{"+a", "-a", "+b", "-b"}));
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        QVERIFY(limit.open(QIODevice::ReadOnly));
        const int queued = limit.readAll().trimmed().toInt();
        QVERIFY(queued > 0);
        // Making queued + 1 files overflows the queue. take() must then return false, and the
        // watch must stop watching.
        for (int i = 0; i <= queued; ++i) QVERIFY(make(root.filePath(QString::number(i))));
        QVERIFY(!take());
        QVERIFY(!watch.watching());
    }
};

QTEST_GUILESS_MAIN(RecordNamesTest)
#include "RecordNamesTest.moc"
