// Fuzzes the loading of the remembered descriptors: the input is written as DefaultInstrDescr.ini
// and loaded by the address dialogs of a one-row and an eight-row model. The loaded state must be
// within the dialog's ranges, and storing it and loading it again must give the same state.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "nulldescriptor.h"
#include "qx2150fp_fcEnterAddress.h"
#include "qx2150fp_fcEnterAddressFc.h"

namespace {

// The settings are written with fsync; a folder in memory keeps that from dominating the run.
QString scratchTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? QStringLiteral("/dev/shm/sfp-fuzz-XXXXXX")
                                           : QDir::tempPath() + QStringLiteral("/sfp-fuzz-XXXXXX");
}

struct Fixture
{
    QTemporaryDir dir{scratchTemplate()};
    NullDescriptor oneRow{0x4716};
    NullDescriptor eightRows{0x6216};
    std::unique_ptr<qx2150fp_fcEnterAddress> dialogs[2];
    int serial = 0;
};

Fixture *fixture = nullptr;

void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "settings loading: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// Everything the dialog holds after a load.
struct Row
{
    int number = 0;
    QString current;
    QStringList history;
    bool operator==(const Row &) const = default;
};
struct State
{
    int count = 0;
    QList<Row> rows;
    bool operator==(const State &) const = default;

    // What one store must keep exactly: the count, the card numbers and the current texts (a
    // first store may drop duplicate entries of a history).
    State withoutHistories() const
    {
        State s = *this;
        for (Row &row : s.rows)
            row.history.clear();
        return s;
    }
    QString text() const
    {
        QString t = QString::number(count);
        for (const Row &row : rows)
            t += QStringLiteral(" [%1 '%2' {%3}]")
                     .arg(row.number)
                     .arg(row.current, row.history.join(QLatin1Char(',')));
        return t;
    }
};

State state(const qx2150fp_fcEnterAddress &dialog)
{
    State s;
    s.count = dialog.countBox->currentIndex() + 1;
    for (const qx2150fp_fcEnterAddressFc *row : dialog.rows) {
        if (!row)
            break;
        Row r;
        r.number = row->fcNumberBox->currentIndex();
        r.current = row->descriptorBox->currentText();
        for (int i = 0; i < row->descriptorBox->count(); ++i)
            r.history << row->descriptorBox->itemText(i);
        s.rows << r;
    }
    return s;
}

void checkRanges(const qx2150fp_fcEnterAddress &dialog)
{
    const int count = dialog.countBox->currentIndex();
    if (count < 0 || count >= qx2150fp_fcEnterAddress::maxRows)
        fail("count outside 1 to 8");
    for (const qx2150fp_fcEnterAddressFc *row : dialog.rows) {
        if (!row)
            break;
        const int number = row->fcNumberBox->currentIndex();
        if (number < 0 || number > qx2150fp_fcEnterAddress::maxRows)
            fail("card number outside Select and FC 1 to FC 8");
        if (row->descriptorBox->count() > qx2150fp_fcEnterAddress::historySize)
            fail("more remembered descriptors than the history holds");
    }
}

// A new file name each time: QSettings caches files by name and could miss a rewrite that keeps
// the size and the time stamp.
QString freshPath()
{
    return fixture->dir.filePath(
        QStringLiteral("f%1/Quarnel/DefaultInstrDescr.ini").arg(fixture->serial++));
}

State storeAndReload(qx2150fp_fcEnterAddress &dialog)
{
    dialog.iniPath = freshPath();
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    // A one-row model keeps a stored count of several rows but has only its one row to return.
    int existing = 0;
    while (existing < qx2150fp_fcEnterAddress::maxRows && dialog.rows[existing])
        ++existing;
    const int active = std::min(dialog.countBox->currentIndex() + 1, existing);
    if (descriptors.size() != active || numbers.size() != active)
        fail("the returned rows are not the active rows");
    dialog.loadAddresses();
    return state(dialog);
}

void removeFiles()
{
    for (const QString &entry :
         QDir(fixture->dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(fixture->dir.filePath(entry)).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The dialog reads and writes the settings through a private copy in the temporary folder.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        qputenv("TMPDIR", "/dev/shm");
    static QApplication app(*argc, *argv);
    fixture = new Fixture;
    fixture->dialogs[0] = std::make_unique<qx2150fp_fcEnterAddress>(&fixture->oneRow);
    fixture->dialogs[1] = std::make_unique<qx2150fp_fcEnterAddress>(&fixture->eightRows);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = freshPath();
    QDir().mkpath(QFileInfo(input).absolutePath());
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            fail("cannot write", input);
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    for (auto &dialog : fixture->dialogs) {
        dialog->iniPath = input;
        dialog->loadAddresses();
        checkRanges(*dialog);
        const State loaded = state(*dialog);

        // Storing keeps the count, the card numbers and the current descriptors; a second store
        // and load changes nothing more.
        const State once = storeAndReload(*dialog);
        if (once.withoutHistories() != loaded.withoutHistories())
            fail("storing changed the rows:", loaded.text() + QStringLiteral(" / ") + once.text());
        const State twice = storeAndReload(*dialog);
        if (twice != once)
            fail("a second store and load differs:",
                 once.text() + QStringLiteral(" / ") + twice.text());
    }
    removeFiles();
    return 0;
}
