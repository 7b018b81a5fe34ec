// The rules every file the panel records into follows: only a new file or a regular file the user
// agreed to replace, never through a link, and a check that it is still where it was created.
#pragma once

#include <QString>

#include <cstdint>

class QFile;

class qx4716fp_recordingFile
{
public:
    // What names the file on its device; compared to notice that the file or its folder was
    // removed or replaced while it is written.
    struct Identity
    {
        uint64_t device = 0;
        uint64_t inode = 0;
    };

    // Empty when `path` may be created or replaced; otherwise the reason in the user's words
    // (a link, a folder or device, a missing folder).
    static QString refusalFor(const QString &path);
    // Creates or truncates `path` for writing, unbuffered, without following a link at the last
    // step, and only onto a regular file. False with the reason in `error`.
    static bool openForWriting(QFile &file, const QString &path, QString *error);
    // The identity of what `path` names now; false when nothing is there.
    static bool identityOf(const QString &path, Identity *identity);
    // Empty while `path` still names the file of `identity`; otherwise why it does not.
    static QString vanishedReason(const QString &path, const Identity &identity);

    // The folder last chosen for the kind of file ("log", "capture", "setup"), remembered in the
    // program's settings; the home folder before the first choice.
    static QString lastFolder(const QString &kind);
    static void rememberFolder(const QString &kind, const QString &filePath);
};
