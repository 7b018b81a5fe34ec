// Reading the shared INI file into a private copy without blocking, and replacing it as a whole.
#include "qx2150fp_settingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "qx2150fp_regularFile.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#endif

namespace {

QString tooLarge()
{
    return QStringLiteral("is larger than %1 bytes").arg(qx2150fp_settingsFile::maxSize);
}

// At most one byte more than the size allowed, so that a file that grew is seen to be too large.
QByteArray readAtMost(QFile &file, QString *problem)
{
    const QByteArray bytes = file.read(qx2150fp_settingsFile::maxSize + 1);
    if (bytes.size() > qx2150fp_settingsFile::maxSize)
        *problem = tooLarge();
    return problem->isEmpty() ? bytes : QByteArray();
}

#ifdef Q_OS_UNIX

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why the path, followed through links, names no regular file; empty when it does or when nothing
// is there (`exists` tells which). Nothing is opened: opening a FIFO or a device may block or act.
QString targetProblem(const QString &path, bool *exists)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat entry;
    *exists = ::lstat(native.constData(), &entry) == 0;
    if (!*exists)
        return errno == ENOENT || errno == ENOTDIR ? QString() : systemError();
    const bool link = S_ISLNK(entry.st_mode);
    struct stat target;
    if (::stat(native.constData(), &target) != 0)
        return link ? QStringLiteral("is a link to nothing") : systemError();
    if (!S_ISREG(target.st_mode))
        return link ? QStringLiteral("is a link to something that is not a regular file")
                    : QStringLiteral("is not a regular file");
    // The folder is shared by all users: a link someone else placed there to a file of yours
    // (or of root's) must not make the program replace that file.
    if (link && entry.st_uid != target.st_uid)
        return QStringLiteral("is a link owned by another user than the file it points to");
    return {};
}

#else

// Without FIFOs and device nodes in the file system only the kind and the size are looked at.
QString targetProblem(const QString &path, bool *exists)
{
    const QFileInfo info(path);
    *exists = info.exists() || info.isSymLink();
    if (*exists && !info.isFile())
        return info.isSymLink()
                   ? QStringLiteral("is a link to something that is not a regular file")
                   : QStringLiteral("is not a regular file");
    return {};
}

#endif

// The whole file, checked again once open (it may have been replaced after the first look).
QByteArray readBounded(const QString &path, QString *problem)
{
    QFile file;
    if (!qx2150fp_regularFile::openForReading(file, path, problem))
        return {};
    if (file.size() > qx2150fp_settingsFile::maxSize) {
        *problem = tooLarge();
        return {};
    }
    return readAtMost(file, problem);
}

} // namespace

qx2150fp_settingsFile::qx2150fp_settingsFile(const QString &path) : m_path(path)
{
    bool exists = false;
    QString problem = targetProblem(path, &exists);
    QByteArray bytes;
    if (problem.isEmpty() && exists)
        bytes = readBounded(path, &problem);
    if (!problem.isEmpty()) {
        m_readProblem = path + QLatin1Char(' ') + problem;
        m_refusal = m_readProblem;
    }

    const QString copy = m_dir.filePath(QStringLiteral("settings.ini"));
    QFile file(copy);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        m_refusal = QStringLiteral("no private copy of %1 could be made").arg(path);
    file.close();
    m_settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
}

qx2150fp_settingsFile::~qx2150fp_settingsFile() = default;

bool qx2150fp_settingsFile::save(QString *problem)
{
    const auto fail = [problem](const QString &text) {
        if (problem)
            *problem = text;
        return false;
    };
    if (!m_refusal.isEmpty())
        return fail(m_refusal);
    // Looked at again: the path may have changed since it was read.
    bool exists = false;
    const QString target = targetProblem(m_path, &exists);
    if (!target.isEmpty())
        return fail(m_path + QLatin1Char(' ') + target);

    m_settings->sync();
    QFile copy(m_settings->fileName());
    // A format error only means that some of the old text was not understood.
    if (m_settings->status() == QSettings::AccessError || !copy.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the private copy of %1 could not be written").arg(m_path));
    const QByteArray bytes = copy.readAll();

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder %1 could not be created").arg(folder));
    // Written beside the file (beside a link's target) and renamed over it: a reader or a kill
    // sees the old file or the new one, never a part.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(m_path + QStringLiteral(": ") + file.errorString());
    return true;
}
