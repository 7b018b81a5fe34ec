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
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "qx2150fp_fcEnterAddress.h"
#include "qx2150fp_fcEnterAddressFc.h"
#include "qx2150fp_fcSelect.h"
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

} // namespace

class tst_rel_settings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void badFileGivesDefaults_data();
    void badFileGivesDefaults();
    void hugeFileStillLoads();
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

void tst_rel_settings::hugeFileStillLoads()
{
    // 200 000 keys of other models (about 8 MB), then this panel's section with a 1 MB descriptor.
    QByteArray contents;
    contents.reserve(10 * 1024 * 1024);
    for (int s = 0; s < 200; ++s) {
        contents += "[M" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 1000; ++k)
            contents += QByteArray::number(k) + ".1.Descriptor=TCPIP0::192.0.2." +
                        QByteArray::number(k % 250) + "::INSTR\n";
    }
    const QByteArray longDescriptor = "VXI0::" + QByteArray(1024 * 1024, '7') + "::INSTR";
    contents += "[4716]\nFC_Count=1\n1.FC_Number=5\n1.1.Descriptor=" + longDescriptor + "\n";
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
    QCOMPARE(after.value(QStringLiteral("M199/999.1.Descriptor")).toString(),
             QStringLiteral("TCPIP0::192.0.2.249::INSTR"));
    // The full text is still remembered.
    QVERIFY(after.value(QStringLiteral("4716/1.1.Descriptor")).toString() == box->currentText());
    QCOMPARE(after.value(QStringLiteral("4716/1.2.Descriptor")).toString(),
             QString::fromLatin1(longDescriptor));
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
