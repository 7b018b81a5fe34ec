// The address dialog and its remembered descriptors: rows per model, the INI keys written after
// OK, the history rules, and stored values that are out of range or files that cannot be used.
#include <QtTest>

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "fc_testdescriptor.h"
#include "qx2150fp_fcEnterAddress.h"
#include "qx2150fp_fcEnterAddressFc.h"

namespace {

// Expected in the first row when no usable descriptor is stored for it; the later rows start empty
// instead.
const QString lanDefault = QStringLiteral("TCPIP::192.0.2.10::INSTR");

// Lists the drop-down entries from top to bottom, so one comparison covers content, order and
// count. The text in the edit line is not part of the result, which is why tests check
// currentText() separately.
QStringList boxItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

} // namespace

// The tests drive the dialog without running it modally: build it, call loadAddresses(), change
// the widgets in rows and countBox directly, call saveAddresses(), then read the INI file back or
// load again. ALLUSERSPROFILE points to a fresh temporary folder for each test, so a test that
// writes nothing beforehand sees a first use.
class tst_fcenteraddress : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void iniPathUnderAllUsersProfile();
    void iniPathWithoutAllUsersProfile();
    void singleRowModel();
    void multiRowModels_data();
    void multiRowModels();
    void rowLayout();
    void firstUseShowsDefaults();
    void firstOkWritesTheKeys();
    void knownDescriptorMovesToTheFront();
    void newDescriptorDropsTheOldest();
    void multiRowCountThreeReturnsThreeAndStoresEight();
    void storedCount_data();
    void storedCount();
    void storedCardNumber_data();
    void storedCardNumber();
    void unusableFileGivesDefaultsAndDoesNotCrash();
    void sectionsOfOtherModelsStayUntouched();

private:
    void writeSection(const QString &section, const QList<QPair<QString, QString>> &values);
    // Builds the expected path from the temporary folder without asking the dialog.
    // iniPathUnderAllUsersProfile() checks that the dialog arrives at the same path; the tests
    // that write or read the file themselves depend on that match.
    QString iniFile() const
    {
        return m_dir->path() + QStringLiteral("/Quarnel/DefaultInstrDescr.ini");
    }

    // Held by pointer so that init() can make a new folder per test and cleanup() can delete it,
    // contents included, by resetting.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test runs this before each test function and again before each data row, so rows of
// storedCount() cannot see each other's files.
void tst_fcenteraddress::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Has to be set before a dialog is constructed, because iniPath is already fixed when the
    // constructor returns.
    qputenv("ALLUSERSPROFILE", m_dir->path().toLocal8Bit());
}

void tst_fcenteraddress::cleanup()
{
    qunsetenv("ALLUSERSPROFILE");
    m_dir.reset();
}

// Prepares stored values as an earlier session would have left them. In a key such as
// 1.3.Descriptor the first number is the row and the second the position in that row's history, 1
// being the newest. The local QSettings object writes the file when it is destroyed, so the values
// are on disk before the caller builds its dialog.
void tst_fcenteraddress::writeSection(const QString &section,
                                      const QList<QPair<QString, QString>> &values)
{
    QSettings settings(iniFile(), QSettings::IniFormat);
    settings.beginGroup(section);
    for (const auto &[key, value] : values)
        settings.setValue(key, value);
}

void tst_fcenteraddress::iniPathUnderAllUsersProfile()
{
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    QCOMPARE(dialog.iniPath, iniFile());
    QCOMPARE(dialog.modelText, QStringLiteral("4716"));
}

void tst_fcenteraddress::iniPathWithoutAllUsersProfile()
{
    // Undoes what init() has set, so the path has to come from the fallback folder.
    qunsetenv("ALLUSERSPROFILE");
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    QCOMPARE(dialog.iniPath,
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/Quarnel/DefaultInstrDescr.ini"));
    // An empty value removes the variable on Windows but leaves it set and empty on Unix. Both
    // must lead to the fallback; otherwise the path would begin at the root with /Quarnel.
    qputenv("ALLUSERSPROFILE", "");
    qx2150fp_fcEnterAddress emptyProfile(&fc);
    QCOMPARE(emptyProfile.iniPath, dialog.iniPath);
}

void tst_fcenteraddress::singleRowModel()
{
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Korvane 4716 SFP: Enter Function Card Address"));
    QVERIFY(!dialog.windowIcon().isNull());
    QVERIFY(dialog.rows[0]);
    // rows has eight slots for each model, but a single-row model fills just the first. The others
    // stay null, so code that walks over rows has to test the pointer.
    for (int i = 1; i < 8; ++i)
        QVERIFY(!dialog.rows[i]);
    // The count box exists and is filled for this model too; it is merely hidden. Its index is the
    // count minus one.
    QCOMPARE(dialog.countBox->count(), 8);
    QCOMPARE(dialog.countBox->itemText(0), QStringLiteral("1"));
    QCOMPARE(dialog.countBox->itemText(7), QStringLiteral("8"));
    // Children of a dialog that is not shown report isVisible() as false, so without this call the
    // next check would pass for a visible box as well.
    dialog.show();
    QVERIFY(!dialog.countBox->isVisible());
    QVERIFY(dialog.rows[0]->isEnabled());
    // Qt makes push buttons in a dialog auto-default, which lets Enter click one of them. With
    // both properties off, pressing Enter in a descriptor field does not trigger a button.
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    }
}

void tst_fcenteraddress::multiRowModels_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("6216") << 0x6216;
    QTest::newRow("6224") << 0x6224;
}

void tst_fcenteraddress::multiRowModels()
{
    QFETCH(int, code);
    TestDescriptor fc(code);
    qx2150fp_fcEnterAddress dialog(&fc);
    // The model code is written in hexadecimal digits: 0x6216 becomes 6216 in the title.
    QCOMPARE(dialog.windowTitle(),
             QStringLiteral("Korvane %1 SFP: Enter Addresses of Function Cards").arg(code, 0, 16));
    dialog.show();
    QVERIFY(dialog.countBox->isVisible());
    for (int i = 0; i < 8; ++i) {
        QVERIFY(dialog.rows[i]);
        QVERIFY(dialog.rows[i]->isVisible()); // disabled rows stay visible
        QCOMPARE(dialog.rows[i]->isEnabled(), i == 0);
    }
    // Index 3 stands for a count of 4, so rows 0 to 3 become enabled and 4 to 7 stay disabled. The
    // change takes effect at once, without a reload.
    dialog.countBox->setCurrentIndex(3);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(dialog.rows[i]->isEnabled(), i < 4);
}

void tst_fcenteraddress::rowLayout()
{
    qx2150fp_fcEnterAddressFc row;
    QVERIFY(row.descriptorBox->isEditable());
    // The width follows the font: twenty line heights rather than a fixed number of pixels.
    QCOMPARE(row.descriptorBox->minimumWidth(), 20 * row.fontMetrics().lineSpacing());
    QVERIFY(row.descriptorBox->toolTip().startsWith(
        QStringLiteral("Enter the Instrument descriptor for the Function Card you want to connect "
                       "to.<br>Examples:<br><b>VXI0::1::INSTR</b> - VXI mainframe 0, Module with "
                       "Logical Address 1<br><b>")));
    QVERIFY(row.descriptorBox->toolTip().endsWith(
        QStringLiteral("<b>TCPIP::192.0.2.10::INSTR</b> - Network Instrument with IP Address "
                       "192.0.2.10")));
    // Select takes index 0, so card n sits at index n and the index can serve directly as the card
    // number. The load and save tests depend on this.
    QCOMPARE(boxItems(row.fcNumberBox), QStringList({"Select", "FC 1", "FC 2", "FC 3", "FC 4",
                                                     "FC 5", "FC 6", "FC 7", "FC 8"}));
    QCOMPARE(row.fcNumberBox->toolTip(), QStringLiteral("Select the Function Card Number"));
}

// With no INI file, row 1 offers the default address, and rows 2 to 8 have neither list entries
// nor edit text.
void tst_fcenteraddress::firstUseShowsDefaults()
{
    TestDescriptor fc(0x6224);
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.loadAddresses();
    QCOMPARE(boxItems(dialog.rows[0]->descriptorBox), QStringList{lanDefault});
    QCOMPARE(dialog.rows[0]->descriptorBox->currentText(), lanDefault);
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentIndex(), 0);
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentText(), QStringLiteral("Select"));
    for (int i = 1; i < 8; ++i) {
        QCOMPARE(dialog.rows[i]->descriptorBox->count(), 0);
        QVERIFY(dialog.rows[i]->descriptorBox->currentText().isEmpty());
        QVERIFY(!dialog.rows[i]->isEnabled());
    }
    QCOMPARE(dialog.countBox->currentIndex(), 0);
    QVERIFY(!QFile::exists(iniFile())); // loading creates nothing
}

void tst_fcenteraddress::firstOkWritesTheKeys()
{
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.loadAddresses();
    // Replaces the edit line alone; the default address remains as the list entry. Saving must
    // therefore take the typed text first and keep the old entry behind it, which gives positions
    // 1 and 2 below.
    dialog.rows[0]->descriptorBox->setEditText(QStringLiteral("VXI0::1::INSTR"));
    dialog.rows[0]->fcNumberBox->setCurrentIndex(2);
    // Both lists start with leftovers to show that saveAddresses() replaces their contents instead
    // of appending.
    QStringList descriptors{"stale"};
    QList<int> numbers{7};
    dialog.saveAddresses(descriptors, numbers);
    QCOMPARE(descriptors, QStringList{"VXI0::1::INSTR"});
    QCOMPARE(numbers, QList<int>{2});

    QSettings settings(iniFile(), QSettings::IniFormat);
    QCOMPARE(settings.childGroups(), QStringList{"4716"});
    settings.beginGroup(QStringLiteral("4716"));
    // Seven keys: FC_Count, one FC_Number and five Descriptor positions for the single row.
    QCOMPARE(settings.childKeys().size(), 7);
    QCOMPARE(settings.value("FC_Count").toString(), QStringLiteral("1"));
    QCOMPARE(settings.value("1.FC_Number").toString(), QStringLiteral("2"));
    QCOMPARE(settings.value("1.1.Descriptor").toString(), QStringLiteral("VXI0::1::INSTR"));
    QCOMPARE(settings.value("1.2.Descriptor").toString(), lanDefault);
    for (int k = 3; k <= 5; ++k) {
        // value() gives an empty string for a missing key as well, so contains() is needed to show
        // that unused positions are written.
        QVERIFY(settings.contains(QStringLiteral("1.%1.Descriptor").arg(k)));
        QVERIFY(settings.value(QStringLiteral("1.%1.Descriptor").arg(k)).toString().isEmpty());
    }

    // The next display shows what was stored.
    qx2150fp_fcEnterAddress again(&fc);
    again.loadAddresses();
    // Five positions are stored but two are shown: loading leaves out the empty ones.
    QCOMPARE(boxItems(again.rows[0]->descriptorBox), QStringList({"VXI0::1::INSTR", lanDefault}));
    QCOMPARE(again.rows[0]->descriptorBox->currentText(), QStringLiteral("VXI0::1::INSTR"));
    QCOMPARE(again.rows[0]->fcNumberBox->currentIndex(), 2);
}

void tst_fcenteraddress::knownDescriptorMovesToTheFront()
{
    writeSection("4716", {{"1.1.Descriptor", "VXI0::1::INSTR"},
                          {"1.2.Descriptor", "VXI0::2::INSTR"},
                          {"1.3.Descriptor", "VXI0::3::INSTR"}});
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.loadAddresses();
    // Typing the third entry again moves it up, so 1, 2, 3 becomes 3, 1, 2 without a duplicate.
    dialog.rows[0]->descriptorBox->setEditText(QStringLiteral("VXI0::3::INSTR"));
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    // Loading a second time into the same dialog also shows that the old list entries are cleared
    // first; otherwise more than three would be listed.
    dialog.loadAddresses();
    QCOMPARE(boxItems(dialog.rows[0]->descriptorBox),
             QStringList({"VXI0::3::INSTR", "VXI0::1::INSTR", "VXI0::2::INSTR"}));
}

void tst_fcenteraddress::newDescriptorDropsTheOldest()
{
    writeSection("4716", {{"1.1.Descriptor", "A::INSTR"},
                          {"1.2.Descriptor", "B::INSTR"},
                          {"1.3.Descriptor", "C::INSTR"},
                          {"1.4.Descriptor", "D::INSTR"},
                          {"1.5.Descriptor", "E::INSTR"}});
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->descriptorBox->count(), 5);
    // The history is full at five entries. A new one goes to the front and shifts the rest, so A
    // to D survive and E is lost.
    dialog.rows[0]->descriptorBox->setEditText(QStringLiteral("NEW::INSTR"));
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    dialog.loadAddresses();
    QCOMPARE(boxItems(dialog.rows[0]->descriptorBox),
             QStringList({"NEW::INSTR", "A::INSTR", "B::INSTR", "C::INSTR", "D::INSTR"}));
}

// The count limits what the caller receives, not what is remembered: rows 4 to 8 are disabled when
// saving, yet their text and card number are stored.
void tst_fcenteraddress::multiRowCountThreeReturnsThreeAndStoresEight()
{
    TestDescriptor fc(0x6216);
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.loadAddresses();
    for (int i = 0; i < 8; ++i) {
        dialog.rows[i]->descriptorBox->setEditText(QStringLiteral("VXI0::%1::INSTR").arg(i + 1));
        // Gives each row a different number, counting down, so that swapped rows would show. Row
        // index 0 gets 8 and index 7 gets 1; in the file, row r holds 9 - r.
        dialog.rows[i]->fcNumberBox->setCurrentIndex(8 - i);
    }
    dialog.countBox->setCurrentIndex(2);
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    QCOMPARE(descriptors, QStringList({"VXI0::1::INSTR", "VXI0::2::INSTR", "VXI0::3::INSTR"}));
    QCOMPARE(numbers, QList<int>({8, 7, 6}));

    QSettings settings(iniFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("6216"));
    QCOMPARE(settings.value("FC_Count").toInt(), 3);
    for (int r = 1; r <= 8; ++r) {
        QCOMPARE(settings.value(QStringLiteral("%1.FC_Number").arg(r)).toInt(), 9 - r);
        QCOMPARE(settings.value(QStringLiteral("%1.1.Descriptor").arg(r)).toString(),
                 QStringLiteral("VXI0::%1::INSTR").arg(r));
    }
    dialog.loadAddresses();
    QCOMPARE(dialog.countBox->currentIndex(), 2);
    QVERIFY(dialog.rows[2]->isEnabled());
    QVERIFY(!dialog.rows[3]->isEnabled());
}

// A stored count from 1 to 8 gives index count - 1; other values give index 0, which is one row.
void tst_fcenteraddress::storedCount_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("3 rows") << "3" << 2;
    QTest::newRow("8 rows") << "8" << 7;
    QTest::newRow("9 falls back to 1") << "9" << 0;
    QTest::newRow("0 falls back to 1") << "0" << 0;
    QTest::newRow("-1 falls back to 1") << "-1" << 0;
    // Subtracting 1 from this value before checking the range would overflow an int.
    QTest::newRow("smallest int does not overflow") << "-2147483648" << 0;
    QTest::newRow("largest int") << "2147483647" << 0;
    QTest::newRow("beyond int") << "99999999999" << 0;
    QTest::newRow("not a number") << "many" << 0;
}

void tst_fcenteraddress::storedCount()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    writeSection("6224", {{"FC_Count", stored}});
    TestDescriptor fc(0x6224);
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.countBox->setCurrentIndex(5); // loading must overwrite what the box held
    dialog.loadAddresses();
    QCOMPARE(dialog.countBox->currentIndex(), index);
    // Index 2 enables rows 0 to 2, index 7 all eight. The fallback to index 0 leaves the first row
    // alone enabled.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(dialog.rows[i]->isEnabled(), i <= index);
}

// Here the index equals the stored number, unlike the count. Anything outside 0 to 8 must end at
// Select: passing such an index straight to QComboBox would leave the box with no current entry.
void tst_fcenteraddress::storedCardNumber_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("FC 2") << "2" << 2;
    QTest::newRow("FC 8") << "8" << 8;
    QTest::newRow("0 is Select") << "0" << 0;
    QTest::newRow("-1 shows Select, not a card") << "-1" << 0;
    QTest::newRow("9 shows Select") << "9" << 0;
    QTest::newRow("65535 shows Select") << "65535" << 0;
    QTest::newRow("not a number shows Select") << "two" << 0;
}

void tst_fcenteraddress::storedCardNumber()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    writeSection("4716", {{"1.FC_Number", stored}});
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    // Starts from a card that is not among the expected results, so index 0 can only come from
    // loading.
    dialog.rows[0]->fcNumberBox->setCurrentIndex(5);
    dialog.loadAddresses();
    QCOMPARE(dialog.rows[0]->fcNumberBox->currentIndex(), index);
}

void tst_fcenteraddress::unusableFileGivesDefaultsAndDoesNotCrash()
{
    // "Quarnel" is a plain file: the folder cannot be created, the INI file neither read nor
    // written.
    QFile blocker(m_dir->path() + QStringLiteral("/Quarnel"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.loadAddresses();
    QCOMPARE(boxItems(dialog.rows[0]->descriptorBox), QStringList{lanDefault});
    dialog.rows[0]->descriptorBox->setEditText(QStringLiteral("VXI0::4::INSTR"));
    dialog.rows[0]->fcNumberBox->setCurrentIndex(1);
    QStringList descriptors;
    QList<int> numbers;
    // The caller still gets the typed values when nothing can be written, so a connection does not
    // depend on the history being stored.
    dialog.saveAddresses(descriptors, numbers);
    QCOMPARE(descriptors, QStringList{"VXI0::4::INSTR"});
    QCOMPARE(numbers, QList<int>{1});
    // Neither loading nor saving has replaced the blocking file by a folder.
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

void tst_fcenteraddress::sectionsOfOtherModelsStayUntouched()
{
    // A section for another model exists while the one for 4716 does not, so the dialog has to
    // show its default and not the stored VXI7 address.
    writeSection("6224", {{"FC_Count", "4"}, {"1.1.Descriptor", "VXI7::1::INSTR"}});
    TestDescriptor fc;
    qx2150fp_fcEnterAddress dialog(&fc);
    dialog.loadAddresses();
    QCOMPARE(boxItems(dialog.rows[0]->descriptorBox), QStringList{lanDefault});
    QStringList descriptors;
    QList<int> numbers;
    dialog.saveAddresses(descriptors, numbers);
    QSettings settings(iniFile(), QSettings::IniFormat);
    // The slash separates group and key, so both sections can be read here without beginGroup().
    QCOMPARE(settings.value("6224/FC_Count").toInt(), 4);
    QCOMPARE(settings.value("6224/1.1.Descriptor").toString(), QStringLiteral("VXI7::1::INSTR"));
    QCOMPARE(settings.value("4716/FC_Count").toInt(), 1);
}

QTEST_MAIN(tst_fcenteraddress)
#include "tst_fcenteraddress.moc"
