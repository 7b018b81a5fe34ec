// The ordering of VISA resource descriptors: the cases the search relies on, and that it is a
// strict weak ordering (std::sort is undefined otherwise) whatever the mix of kinds and case.
#include <QtTest>

#include <algorithm>

#include "qx2150fp_resourceOrder.h"

class tst_resourceorder : public QObject
{
    Q_OBJECT

private slots:
    void pairs_data();
    void pairs();
    void mixedCaseSortsTheSameFromEveryInputOrder();
    void strictWeakOrderingOverMixedDescriptors();
};

void tst_resourceorder::pairs_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("aBeforeB");
    QTest::addColumn<bool>("bBeforeA");

    QTest::newRow("same VXI board is equivalent") << "VXI0::1::INSTR"
                                                  << "VXI0::2::INSTR" << false << false;
    QTest::newRow("equal descriptors") << "VXI0::1::INSTR"
                                       << "VXI0::1::INSTR" << false << false;
    QTest::newRow("VXI boards by number, 1 before 10") << "VXI1::1::INSTR"
                                                       << "VXI10::1::INSTR" << true << false;
    QTest::newRow("VXI boards by number, 2 before 10") << "VXI2::1::INSTR"
                                                       << "VXI10::1::INSTR" << true << false;
    QTest::newRow("LAN last address number 9 before 10")
        << "TCPIP0::10.0.0.9::INSTR"
        << "TCPIP0::10.0.0.10::INSTR" << true << false;
    QTest::newRow("LAN board 1 after board 0 whatever the address")
        << "TCPIP1::1.1.1.1::INSTR"
        << "TCPIP0::255.255.255.255::INSTR" << false << true;
    QTest::newRow("LAN first address number decides") << "TCPIP0::9.200.0.0::INSTR"
                                                      << "TCPIP0::10.0.0.0::INSTR" << true << false;
    QTest::newRow("LAN same address, different port or suffix is equivalent")
        << "TCPIP0::10.0.0.1::5025::SOCKET"
        << "TCPIP0::10.0.0.1::INSTR" << false << false;
    QTest::newRow("lower-case tcpip is the LAN kind") << "tcpip0::10.0.0.1::INSTR"
                                                      << "TCPIP0::10.0.0.2::INSTR" << true << false;
    QTest::newRow("lower-case tcpip by address, not by case")
        << "tcpip0::10.0.0.2::INSTR"
        << "TCPIP0::10.0.0.1::INSTR" << false << true;
    QTest::newRow("host name counts as address 0.0.0.0")
        << "TCPIP0::myhost::INSTR"
        << "TCPIP0::0.0.0.1::INSTR" << true << false;
    QTest::newRow("LAN without board has all numbers 0")
        << "TCPIP::10.0.0.1::INSTR"
        << "TCPIP0::0.0.0.1::INSTR" << true << false;
    QTest::newRow("ASRL before GPIB (different kinds)") << "ASRL1::INSTR"
                                                        << "GPIB0::5::INSTR" << true << false;
    QTest::newRow("GPIB before VXI (different kinds)") << "GPIB0::5::INSTR"
                                                       << "VXI0::1::INSTR" << true << false;
    QTest::newRow("ASRL before VXI (different kinds)") << "ASRL1::INSTR"
                                                       << "VXI0::1::INSTR" << true << false;
    QTest::newRow("ASRL ports by board number") << "ASRL2::INSTR"
                                                << "ASRL10::INSTR" << true << false;
    QTest::newRow("hyphen ends the kind: GPIB-VXI0 is GPIB board 0")
        << "GPIB-VXI0::1::INSTR"
        << "GPIB1::1::INSTR" << true << false;
    QTest::newRow("signed board") << "VXI-1::1::INSTR"
                                  << "VXI0::1::INSTR" << true << false;
    QTest::newRow("PXI by board") << "PXI3::1::INSTR"
                                  << "PXI12::1::INSTR" << true << false;
    QTest::newRow("other kind by plain text") << "USB0::2::INSTR"
                                              << "USB0::10::INSTR" << false << true;
    QTest::newRow("other kind by case-sensitive text") << "USB0::2::INSTR"
                                                       << "usb0::1::INSTR" << true << false;
    QTest::newRow("digit first: empty kind, plain text") << "10abc"
                                                         << "2abc" << true << false;
    QTest::newRow("empty kind before any lettered kind") << "_x"
                                                         << "ASRL1::INSTR" << true << false;
    QTest::newRow("huge board saturates instead of overflowing")
        << "VXI99999999999::1::INSTR"
        << "VXI5::1::INSTR" << false << true;
    QTest::newRow("two saturated boards are equivalent")
        << "VXI99999999999::1::INSTR"
        << "VXI99999999998::1::INSTR" << false << false;
    QTest::newRow("huge address number saturates") << "TCPIP0::10.0.0.99999999999::INSTR"
                                                   << "TCPIP0::10.0.1.0::INSTR" << true << false;
    QTest::newRow("mixed case across kinds: lower-case LAN before USB")
        << "tcpip0::10.0.0.1::INSTR"
        << "USB0::1::INSTR" << true << false;
    QTest::newRow("mixed case across kinds: upper-case LAN before USB")
        << "TCPIP0::10.0.0.9::INSTR"
        << "USB0::1::INSTR" << true << false;
    QTest::newRow("empty descriptors") << ""
                                       << "" << false << false;
}

void tst_resourceorder::pairs()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, aBeforeB);
    QFETCH(bool, bBeforeA);
    QCOMPARE(resourceLessThan(a, b), aBeforeB);
    QCOMPARE(resourceLessThan(b, a), bBeforeA);
}

void tst_resourceorder::mixedCaseSortsTheSameFromEveryInputOrder()
{
    const QStringList expected{"tcpip0::10.0.0.1::INSTR", "TCPIP0::10.0.0.9::INSTR",
                               "USB0::1::INSTR"};
    QStringList input{"TCPIP0::10.0.0.9::INSTR", "USB0::1::INSTR", "tcpip0::10.0.0.1::INSTR"};
    std::sort(input.begin(), input.end());
    do {
        QStringList sorted = input;
        std::sort(sorted.begin(), sorted.end(), resourceLessThan);
        QCOMPARE(sorted, expected);
    } while (std::next_permutation(input.begin(), input.end()));
}

void tst_resourceorder::strictWeakOrderingOverMixedDescriptors()
{
    const QStringList all{
        "VXI0::1::INSTR",
        "VXI0::2::INSTR",
        "vxi0::3::INSTR",
        "VXI1::1::INSTR",
        "VXI10::1::INSTR",
        "VXI99999999999::1::INSTR",
        "VXI-1::1::INSTR",
        "GPIB0::5::INSTR",
        "gpib1::2::INSTR",
        "GPIB-VXI0::1::INSTR",
        "ASRL1::INSTR",
        "asrl10::INSTR",
        "PXI0::3::INSTR",
        "BACKPLANE2::INSTR",
        "TCPIP0::10.0.0.9::INSTR",
        "tcpip0::10.0.0.1::INSTR",
        "TCPIP0::10.0.0.10::INSTR",
        "TCPIP1::1.1.1.1::INSTR",
        "TCPIP::192.0.2.1::INSTR",
        "TCPIP0::myhost::INSTR",
        "tcpip0::MyHost::INSTR",
        "TCPIP0::10.0.0.1::5025::SOCKET",
        "USB0::1::INSTR",
        "usb0::1::INSTR",
        "USB0::0x1234::INSTR",
        "Usb1::2::INSTR",
        "GPIB",
        "10abc",
        "2abc",
        "_x",
        "",
        "::INSTR",
        "TCPIPX::1::INSTR",
        "SOCKET0::1::INSTR",
        "socket1::INSTR",
        "VXI",
    };
    for (const QString &a : all)
        QVERIFY2(!resourceLessThan(a, a), qPrintable("not irreflexive: " + a));
    for (const QString &a : all) {
        for (const QString &b : all) {
            if (resourceLessThan(a, b))
                QVERIFY2(!resourceLessThan(b, a), qPrintable("not asymmetric: " + a + " " + b));
            for (const QString &c : all) {
                if (resourceLessThan(a, b) && resourceLessThan(b, c))
                    QVERIFY2(resourceLessThan(a, c),
                             qPrintable("not transitive: " + a + " " + b + " " + c));
                // Equivalence (neither before the other) must be transitive too.
                const auto equivalent = [](const QString &x, const QString &y) {
                    return !resourceLessThan(x, y) && !resourceLessThan(y, x);
                };
                if (equivalent(a, b) && equivalent(b, c))
                    QVERIFY2(equivalent(a, c),
                             qPrintable("equivalence not transitive: " + a + " " + b + " " + c));
            }
        }
    }
}

QTEST_APPLESS_MAIN(tst_resourceorder)
#include "tst_resourceorder.moc"
