// The peak resident memory of the bench's own process, for benches that measure a process of
// their own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

namespace bench {

// The process's peak resident set (VmHWM) in kB, 0 when it cannot be read.
inline qint64 peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

}  // namespace bench
