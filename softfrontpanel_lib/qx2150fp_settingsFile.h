// The INI file that the family's panels share, read only from a regular file of bounded size and
// written back only over a regular file, through a temporary file and a rename.
#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The file may be anything the environment makes of it: a FIFO that blocks the opening, a device
// that never ends, a link to someone else's file. The settings are therefore read from a private
// copy taken without blocking, and stored by replacing a regular file as a whole.
class qx2150fp_settingsFile
{
public:
    // Larger files are not read (five descriptors per model take a few hundred bytes).
    static constexpr qint64 maxSize = 1024 * 1024;

    // Copies the file at `path`; a missing file gives empty settings, so do all the problems
    // that readProblem() reports.
    explicit qx2150fp_settingsFile(const QString &path);
    ~qx2150fp_settingsFile();

    // The working copy in the toolkit's INI format.
    QSettings &settings() { return *m_settings; }
    // Empty when the file was read or does not exist; otherwise why it was not read.
    QString readProblem() const { return m_readProblem; }
    // True when save() will not even try: the path is no regular file or link to one (a link
    // counts only when its owner owns the file too), or the file could not be read (writing would
    // lose what it holds).
    bool refusesToWrite() const { return !m_refusal.isEmpty(); }

    // Writes the working copy to the file. Returns false with the reason in `problem` when it
    // refuses (see refusesToWrite()) or the writing fails; the file is then left as it was.
    bool save(QString *problem);

private:
    QString m_path;
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    QString m_readProblem;
    QString m_refusal;
};
