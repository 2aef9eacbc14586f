#include <unistd.h>

#include <QtTest>

#include "platform/FileLocks.h"

using platform::FileLocks;

// The system's lock list read for one file: granted locks of other processes only, the device
// written in hex, a lock to the end of the file, and an open-file lock without a holder.
class FileLocksTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheLocksOfOneFileFromTheSystemsList() {
        const QByteArray self = QByteArray::number(::getpid());
        const QByteArray listing =
            "1: FLOCK  ADVISORY  WRITE 31719 fe:0a:10954206 0 EOF\n"
            "2: POSIX  ADVISORY  WRITE 974 fe:0a:10952740 1073741825 1073741825\n"
            "2: -> POSIX  ADVISORY  WRITE 975 fe:0a:10952740 1073741825 1073741825\n"
            "3: POSIX  ADVISORY  READ 976 fe:0a:10952740 1073741826 1073742335\n"
            "4: POSIX  ADVISORY  WRITE 977 fe:0a:109527401 1073741825 1073741825\n"
            "5: POSIX  ADVISORY  WRITE 978 fe:0b:10952740 1073741825 1073741825\n"
            "6: OFDLCK ADVISORY  WRITE -1 fe:0a:10952740 0 EOF\n"
            "7: POSIX  ADVISORY  WRITE " +
            self + " fe:0a:10952740 1073741824 1073741824\n";

        const QList<FileLocks::Lock> locks = FileLocks::parse(listing, 0xfe, 0x0a, 10952740);

        QCOMPARE(locks.size(), 3);
        QCOMPARE(locks[0].pid, 974);
        QVERIFY(locks[0].write);
        QCOMPARE(locks[0].start, 1073741825);
        QCOMPARE(locks[0].end, 1073741825);
        QCOMPARE(locks[1].pid, 976);
        QVERIFY(!locks[1].write);
        QCOMPARE(locks[1].end, 1073742335);
        QCOMPARE(locks[2].pid, -1);
        QCOMPARE(locks[2].start, 0);
        QCOMPARE(locks[2].end, -1);
    }
};

QTEST_GUILESS_MAIN(FileLocksTest)
#include "FileLocksTest.moc"
