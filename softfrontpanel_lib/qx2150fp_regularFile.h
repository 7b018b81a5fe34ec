// Opening for reading a file that must be a regular one, never blocking on whatever else the
// environment may have put in its place.
#pragma once

#include <QString>

class QFile;

class qx2150fp_regularFile
{
public:
    // Opens `path` (through links) read-only into `file`, without blocking, and keeps it open
    // only when what was opened is a regular file: a FIFO or a device may block or never end,
    // and may have replaced the file after any earlier look. False with the reason in `problem`
    // ("is not a regular file", or the system's words).
    static bool openForReading(QFile &file, const QString &path, QString *problem);
};
