// The pure parts of the per-resource query: the model codes shown for raw position codes, the
// carrier code shown for its raw code, and the variant suffix read from a card register.
#include <QtTest>

#include "qx2150fp_resourceInfo.h"

class tst_resourceinfo : public QObject
{
    Q_OBJECT

private slots:
    void displayModelCode_data();
    void displayModelCode();
    void displayCarrierCode_data();
    void displayCarrierCode();
    void variantSuffix_data();
    void variantSuffix();
};

void tst_resourceinfo::displayModelCode_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("shown");
    QTest::newRow("0x7070 is a 6410") << 0x7070 << 0x6410;
    QTest::newRow("0x9010 is a 6310") << 0x9010 << 0x6310;
    QTest::newRow("0xA0D8 is a 6210") << 0xA0D8 << 0x6210;
    QTest::newRow("0xA258 is a 6211") << 0xA258 << 0x6211;
    QTest::newRow("0x9098 is a 6711") << 0x9098 << 0x6711;
    QTest::newRow("0x9198 (bit 8) is a 6711") << 0x9198 << 0x6711;
    QTest::newRow("0x9298 (bit 9) is a 6711") << 0x9298 << 0x6711;
    QTest::newRow("0x9398 (bits 8 and 9) is a 6711") << 0x9398 << 0x6711;
    QTest::newRow("0x9498 (bit 10) is itself") << 0x9498 << 0x9498;
    QTest::newRow("0x4716 is itself") << 0x4716 << 0x4716;
    QTest::newRow("0x6224 is itself") << 0x6224 << 0x6224;
}

void tst_resourceinfo::displayModelCode()
{
    QFETCH(int, raw);
    QFETCH(int, shown);
    QCOMPARE(int(qx2150fp_displayModelCode(quint16(raw))), shown);
}

void tst_resourceinfo::displayCarrierCode_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("shown");
    QTest::newRow("decimal 2753 is shown as 2170") << 2753 << 2170;
    QTest::newRow("hexadecimal 0x2753 is not replaced") << 0x2753 << 0x2753;
    QTest::newRow("2170 stays") << 2170 << 2170;
    QTest::newRow("shown as a signed 16-bit number") << 0xFFFF << -1;
}

void tst_resourceinfo::displayCarrierCode()
{
    QFETCH(int, raw);
    QFETCH(int, shown);
    QCOMPARE(int(qx2150fp_displayCarrierCode(quint16(raw))), shown);
}

void tst_resourceinfo::variantSuffix_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("two letters, high byte first") << 0x4142 << "-AB";
    QTest::newRow("high byte 0 ends the suffix at once") << 0x0042 << "-";
    QTest::newRow("low byte 0 leaves one character") << 0x4100 << "-A";
    QTest::newRow("zero register") << 0x0000 << "-";
    QTest::newRow("bytes above 127 are Latin-1") << 0xC4E9 << QString::fromUtf8("-Äé");
}

void tst_resourceinfo::variantSuffix()
{
    QFETCH(int, value);
    QFETCH(QString, suffix);
    QCOMPARE(qx2150fp_variantSuffix(quint16(value)), suffix);
}

QTEST_APPLESS_MAIN(tst_resourceinfo)
#include "tst_resourceinfo.moc"
