// Bad remembered descriptors: DefaultInstrDescr.ini as binary garbage, huge, without the panel's
// section, with non-numeric or out-of-range values, or in a folder that cannot be created; and a
// typed descriptor of 100 000 characters. Each has a clear outcome and loses nothing of the
// other panels' sections that share the file.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "qx2150fp_fcEnterAddress.h"
#include "qx2150fp_fcEnterAddressFc.h"
#include "qx2150fp_fcSelect.h"
#include "qx2150fp_settingsFile.h"
#include "qx4716_fc.h"
#include "qxsim_control.h"
#include "support/boxsteps.h"

namespace {

QByteArray garbage(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

// Another panel's section, which every write of this panel must keep.
const QByteArray otherPanel = "[6216]\nFC_Count=3\n1.FC_Number=4\n1.1.Descriptor=VXI0::9::INSTR\n";

ModalAnswerer::Step click(const QString &text, QString *seenText = nullptr)
{
    return [=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        if (seenText)
            *seenText = box->text();
        if (QAbstractButton *b = buttonWithText(box, text))
            b->click();
    };
}

// OK on a file that must not be written: the rows still come back, and a warning names the file.
QStringList refusedSave(qx2150fp_fcEnterAddress &dialog)
{
    QString warning;
    ModalAnswerer answerer;
    answerer.answerBox(QMessageBox::Ok, nullptr, &warning);
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    [&] {
        QCOMPARE(answerer.pending(), 0);
        QVERIFY2(
            warning.startsWith(QStringLiteral("The addresses were not stored: ") + dialog.iniPath),
            qPrintable(warning));
    }();
    return descriptors;
}

} // namespace

class tst_rel_settings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void badFileGivesDefaults_data();
    void badFileGivesDefaults();
    void largeFileBelowTheCapStillLoads();
    void fileAboveTheCapIsLeftAlone();
    void specialFileIsLeftAlone_data();
    void specialFileIsLeftAlone();
    void linkToRegularFileIsWrittenThrough();
    void withoutHomeNothingIsStored();
    void unwritableFolderKeepsTheRows();
    void hugeTypedDescriptorIsReportedUnavailable();

private:
    QString iniPath() const
    {
        return m_dir->filePath(QStringLiteral("Quarnel/DefaultInstrDescr.ini"));
    }
    void writeIni(const QByteArray &contents)
    {
        QDir().mkpath(m_dir->filePath(QStringLiteral("Quarnel")));
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    qx4716_fc m_fc;
};

void tst_rel_settings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("ALLUSERSPROFILE", QDir::toNativeSeparators(m_dir->path()).toLocal8Bit());
}

void tst_rel_settings::cleanup()
{
    qunsetenv("ALLUSERSPROFILE");
    m_dir.reset();
}

void tst_rel_settings::badFileGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("number"); // the card number loaded: 0 ("Select") unless stated

    QTest::newRow("binary garbage") << garbage(64 * 1024, 7) << 0;
    QTest::newRow("garbage after the other panel") << otherPanel + garbage(4096, 11) << 0;
    QTest::newRow("no section of this panel") << otherPanel << 0;
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("non-numeric values") << otherPanel + "[4716]\nFC_Count=two\n1.FC_Number=FC 3\n"
                                        << 0;
    QTest::newRow("counts out of range") << otherPanel + "[4716]\nFC_Count=9\n1.FC_Number=-1\n"
                                         << 0;
    QTest::newRow("count zero, number too large")
        << otherPanel + "[4716]\nFC_Count=0\n1.FC_Number=9\n"
        << 0;
    QTest::newRow("numbers beyond 32 bits")
        << otherPanel + "[4716]\nFC_Count=4294967298\n1.FC_Number=4294967298\n"
        << 0;
    QTest::newRow("value of another type")
        << otherPanel + "[4716]\nFC_Count=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x3)\n"
                        "1.FC_Number=@ByteArray(\\0\\x1)\n1.1.Descriptor=@Invalid()\n"
        << 0;
    // The toolkit's INI reader ends a section name at the line's end: the values are this panel's.
    QTest::newRow("section header never closed")
        << QByteArray("[4716\nFC_Count=1\n1.FC_Number=3\n") << 3;
}

void tst_rel_settings::badFileGivesDefaults()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, number);
    writeIni(contents);
    const QSettings before(iniPath(), QSettings::IniFormat);
    const QString otherDescriptor = before.value(QStringLiteral("6216/1.1.Descriptor")).toString();

    qx2150fp_fcEnterAddress dialog(&m_fc);
    QCOMPARE(dialog.iniPath, iniPath());
    dialog.loadAddresses();
    // The defaults of a first use: one row, "Select", the default LAN descriptor on top.
    QCOMPARE(dialog.countBox->currentIndex(), 0);
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentIndex(), number);
    QVERIFY(dialog.rows[0]->descriptorBox->count() >= 1);
    if (contents.contains("[4716]\n") || !contents.contains("1.1.Descriptor=VXI"))
        QCOMPARE(dialog.rows[0]->descriptorBox->itemText(0),
                 qx2150fp_fcEnterAddress::defaultLanDescriptor());

    // The user's OK stores this panel's rows and keeps the other panel's section.
    dialog.rows[0]->descriptorBox->setEditText(QStringLiteral("VXI0::1::INSTR"));
    dialog.rows[0]->fcNumberBox->setCurrentIndex(2);
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    QCOMPARE(descriptors, QStringList{QStringLiteral("VXI0::1::INSTR")});
    QCOMPARE(numbers, QList<int>{2});

    const QSettings after(iniPath(), QSettings::IniFormat);
    QCOMPARE(after.status(), QSettings::NoError);
    QCOMPARE(after.value(QStringLiteral("4716/1.1.Descriptor")).toString(),
             QStringLiteral("VXI0::1::INSTR"));
    QCOMPARE(after.value(QStringLiteral("4716/1.FC_Number")).toInt(), 2);
    QCOMPARE(after.value(QStringLiteral("6216/1.1.Descriptor")).toString(), otherDescriptor);

    qx2150fp_fcEnterAddress reloaded(&m_fc);
    reloaded.loadAddresses();
    QCOMPARE(reloaded.rows[0]->descriptorBox->currentText(), QStringLiteral("VXI0::1::INSTR"));
    QCOMPARE(reloaded.rows[0]->fcNumberBox->currentIndex(), 2);
}

void tst_rel_settings::largeFileBelowTheCapStillLoads()
{
    // 20 000 keys of other models (about 800 kB), then this panel's section with a 100 kB
    // descriptor: just below the size above which the file is not read.
    QByteArray contents;
    contents.reserve(qx2150fp_settingsFile::maxSize);
    for (int s = 0; s < 20; ++s) {
        contents += "[M" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 1000; ++k)
            contents += QByteArray::number(k) + ".1.Descriptor=TCPIP0::192.0.2." +
                        QByteArray::number(k % 250) + "::INSTR\n";
    }
    const QByteArray longDescriptor = "VXI0::" + QByteArray(100 * 1000, '7') + "::INSTR";
    contents += "[4716]\nFC_Count=1\n1.FC_Number=5\n1.1.Descriptor=" + longDescriptor + "\n";
    QVERIFY(contents.size() < qx2150fp_settingsFile::maxSize);
    writeIni(contents);

    qx2150fp_fcEnterAddress dialog(&m_fc);
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentIndex(), 5);
    // The list keeps the whole text; the edit field shows as much of it as it can hold.
    const QComboBox *box = dialog.rows[0]->descriptorBox;
    QCOMPARE(box->itemText(0), QString::fromLatin1(longDescriptor));
    QVERIFY(QString::fromLatin1(longDescriptor).startsWith(box->currentText()));
    QVERIFY(box->currentText().size() >= 32767);

    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    const QSettings after(iniPath(), QSettings::IniFormat);
    QCOMPARE(after.value(QStringLiteral("M19/999.1.Descriptor")).toString(),
             QStringLiteral("TCPIP0::192.0.2.249::INSTR"));
    // The full text is still remembered.
    QVERIFY(after.value(QStringLiteral("4716/1.1.Descriptor")).toString() == box->currentText());
    QCOMPARE(after.value(QStringLiteral("4716/1.2.Descriptor")).toString(),
             QString::fromLatin1(longDescriptor));
}

// A file too large to be this family's settings: the defaults, a line on stderr, and at OK a
// warning instead of a write, so that nothing of what the file holds is lost.
void tst_rel_settings::fileAboveTheCapIsLeftAlone()
{
    const QByteArray contents = otherPanel + "[4716]\n1.FC_Number=3\n" +
                                QByteArray(qx2150fp_settingsFile::maxSize, '#') + "\n";
    writeIni(contents);
    qx2150fp_fcEnterAddress dialog(&m_fc);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not read.*is larger than 1048576"));
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentIndex(), 0);
    QCOMPARE(dialog.rows[0]->descriptorBox->currentText(),
             qx2150fp_fcEnterAddress::defaultLanDescriptor());

    QCOMPARE(refusedSave(dialog).size(), 1);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == contents);
}

void tst_rel_settings::specialFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO neither blocks nor is written") << "fifo";
    QTest::newRow("a link to a FIFO") << "link to fifo";
    QTest::newRow("a link to a device is not replaced") << "link to device";
    QTest::newRow("a folder in the file's place") << "folder";
    QTest::newRow("a link to nothing is not followed") << "dangling link";
    QTest::newRow("a link of another user to a file is not followed") << "foreign link to file";
}

// Something other than a regular file in the file's place: the dialog shows the defaults at once,
// says on stderr why, and at OK tells the user that nothing was stored; the thing stays as it was.
void tst_rel_settings::specialFileIsLeftAlone()
{
    QFETCH(QString, kind);
#ifndef Q_OS_UNIX
    QSKIP("FIFOs, device nodes and symbolic links are made with POSIX calls");
#else
    QDir().mkpath(m_dir->filePath(QStringLiteral("Quarnel")));
    const QByteArray path = QFile::encodeName(iniPath());
    const QByteArray other = QFile::encodeName(m_dir->filePath(QStringLiteral("other")));
    // What must stay as it was: the special file, or the link itself when it points nowhere.
    const QByteArray &special =
        kind.startsWith(QLatin1String("link")) || kind.startsWith(QLatin1String("foreign")) ? other
                                                                                            : path;
    if (kind.endsWith(QLatin1String("fifo")))
        QCOMPARE(::mkfifo(special.constData(), 0600), 0);
    else if (kind.endsWith(QLatin1String("device")) &&
             ::mknod(special.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) // a null device
        QSKIP("no device node can be made here (needs root and a file system that allows it)");
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(iniPath()));
    else if (kind.endsWith(QLatin1String("file")))
        QVERIFY(QFile(QFile::decodeName(other)).open(QIODevice::WriteOnly));
    if (kind.contains(QLatin1String("link")))
        QCOMPARE(::symlink(other.constData(), path.constData()), 0);
    if (kind.startsWith(QLatin1String("foreign")) &&
        ::lchown(path.constData(), ::geteuid() + 1, gid_t(-1)) != 0)
        QSKIP("the link cannot be given to another user (needs root)");
    struct stat before;
    QCOMPARE(::lstat(special.constData(), &before), 0);

    qx2150fp_fcEnterAddress dialog(&m_fc);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Remembered addresses not read"));
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->descriptorBox->currentText(),
             qx2150fp_fcEnterAddress::defaultLanDescriptor());
    dialog.rows[0]->descriptorBox->setEditText(QStringLiteral("VXI0::1::INSTR"));
    dialog.rows[0]->fcNumberBox->setCurrentIndex(1);

    QCOMPARE(refusedSave(dialog), QStringList{QStringLiteral("VXI0::1::INSTR")});

    struct stat after;
    QCOMPARE(::lstat(special.constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QVERIFY(!QFileInfo::exists(QFile::decodeName(other)) || kind != QLatin1String("dangling link"));
    if (kind.contains(QLatin1String("link")))
        QCOMPARE(QFileInfo(iniPath()).symLinkTarget(), QFile::decodeName(other));
#endif
}

// A link to a regular file is the file: it is read and written through the link, which stays.
void tst_rel_settings::linkToRegularFileIsWrittenThrough()
{
    const QString target = m_dir->filePath(QStringLiteral("shared.ini"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(otherPanel + "[4716]\n1.FC_Number=3\n");
    file.close();
    QDir().mkpath(m_dir->filePath(QStringLiteral("Quarnel")));
    QVERIFY(QFile::link(target, iniPath()));

    qx2150fp_fcEnterAddress dialog(&m_fc);
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentIndex(), 3);
    dialog.rows[0]->fcNumberBox->setCurrentIndex(4);
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    const QSettings after(target, QSettings::IniFormat);
    QCOMPARE(after.value(QStringLiteral("4716/1.FC_Number")).toInt(), 4);
    QCOMPARE(after.value(QStringLiteral("6216/1.1.Descriptor")).toString(),
             QStringLiteral("VXI0::9::INSTR"));
}

// Without HOME the configuration folder would be "/.config" at the root: the defaults are used,
// nothing is written, and stderr says so once.
void tst_rel_settings::withoutHomeNothingIsStored()
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        if (!xdg.isNull())
            qputenv("XDG_CONFIG_HOME", xdg);
    });
    qunsetenv("ALLUSERSPROFILE");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const QString atRoot = QStringLiteral("/.config/Quarnel/DefaultInstrDescr.ini");
    if (QFileInfo::exists(atRoot))
        QSKIP("a settings file already exists at the root");

    qx2150fp_fcEnterAddress dialog(&m_fc);
    QCOMPARE(dialog.iniPath, QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("HOME is not set"));
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->descriptorBox->currentText(),
             qx2150fp_fcEnterAddress::defaultLanDescriptor());
    dialog.rows[0]->fcNumberBox->setCurrentIndex(2);
    QTest::failOnWarning(QRegularExpression("HOME is not set"));
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    dialog.loadAddresses();
    QCOMPARE(numbers, QList<int>{2});
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentIndex(), 0);
    QVERIFY(!QFileInfo::exists(atRoot));
}

void tst_rel_settings::unwritableFolderKeepsTheRows()
{
    // Root may write anywhere; a regular file named "Quarnel" makes the folder impossible.
    QFile blocker(m_dir->filePath(QStringLiteral("Quarnel")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    qx2150fp_fcEnterAddress dialog(&m_fc);
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->descriptorBox->currentText(),
             qx2150fp_fcEnterAddress::defaultLanDescriptor());
    dialog.rows[0]->descriptorBox->setEditText(QStringLiteral("VXI0::1::INSTR"));
    dialog.rows[0]->fcNumberBox->setCurrentIndex(1);
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    // The connection goes on with what was typed; the file in the way is left as it was.
    QCOMPARE(descriptors, QStringList{QStringLiteral("VXI0::1::INSTR")});
    QCOMPARE(numbers, QList<int>{1});
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), QByteArray("not a folder"));
}

void tst_rel_settings::hugeTypedDescriptorIsReportedUnavailable()
{
    qxsim::reset();
    const QString typed = QStringLiteral("VXI0::") + QString(100000 - 13, QLatin1Char('1')) +
                          QStringLiteral("::INSTR");
    QCOMPARE(typed.size(), 100000);

    QString unavailable;
    QString held; // what the descriptor box holds of the typed text
    ModalAnswerer answerer;
    answerer.then(click(QStringLiteral("Enter Address")))
        .then([&typed, &held](QWidget *w) {
            auto *dialog = qobject_cast<qx2150fp_fcEnterAddress *>(w);
            if (!dialog)
                return;
            dialog->rows[0]->descriptorBox->setEditText(typed);
            held = dialog->rows[0]->descriptorBox->currentText();
            dialog->rows[0]->fcNumberBox->setCurrentIndex(1);
            dialog->accept();
        })
        .then(click(QStringLiteral("Try Again"), &unavailable))
        .then(click(QStringLiteral("Run In Demo Mode")));

    qx2150fp_fcSelect select(&m_fc, 0);
    QVERIFY(select.selectCard());
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(select.demoMode != 0);
    QVERIFY2(unavailable.startsWith(
                 QStringLiteral("Selected 4716 Function Card is unavailable.\nError: ")),
             qPrintable(unavailable.left(200)));

    // The edit field holds what it can of the text (the toolkit's limit of a line edit); the
    // driver is asked for exactly that, and it is remembered.
    QVERIFY(!held.isEmpty() && typed.startsWith(held));
    bool opened = false;
    for (const qxsim::JournalEntry &e : qxsim::journal()) {
        if (e.function == QLatin1String("qx4716_initCard")) {
            QCOMPARE(e.args.value(0).toString(), held);
            opened = true;
        }
    }
    QVERIFY(opened);
    const QSettings after(iniPath(), QSettings::IniFormat);
    QCOMPARE(after.value(QStringLiteral("4716/1.1.Descriptor")).toString(), held);
}

QTEST_MAIN(tst_rel_settings)
#include "tst_rel_settings.moc"
