// The process's resources from Linux's /proc: the only platform-specific reads of the soak
// benchmark, kept here so that the rest stays portable.
#include "soak_process.h"

#include <QFile>
#include <QList>

#ifdef Q_OS_LINUX
#include <dirent.h>

#include <cstdlib>
#endif

ProcessSample sampleProcess()
{
    ProcessSample sample;
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Lines like "VmRSS:\t   12345 kB" and "Threads:\t7".
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields[0] == "VmRSS:")
                sample.rssKiB = fields[1].toLong();
            else if (fields[0] == "Threads:")
                sample.threads = fields[1].toInt();
        }
    }
    if (DIR *dir = opendir("/proc/self/fd")) {
        // The listing's own descriptor is not counted.
        const int own = dirfd(dir);
        int count = 0;
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            if (std::atoi(entry->d_name) != own)
                ++count;
        }
        closedir(dir);
        sample.openFds = count;
    }
#endif
    return sample;
}
