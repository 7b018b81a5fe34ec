// The simulated VISA library: discovery over a system description, the search expressions,
// attributes per kind of resource, open latency and status, and many threads at once.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "qx4716.h"
#include "qxsim_control.h"

namespace {

// Every test starts from these ten resources, and many expectations depend on their exact number
// and order: nine end in INSTR and one in SOCKET. There is one ASRL entry, so a search for
// "ASRL?*" that finds one resource serves as the check that a refused load left the system alone.
// The VXI slot (7) differs from the number in its descriptor (5) on purpose, so that the two
// cannot be confused.
const char kSystem[] = R"({
  "resources": [
    { "descriptor": "VXI0::5::INSTR", "slot": 7, "carrier": { "code": 2753, "positions": [] } },
    { "descriptor": "GPIB-VXI0::9::INSTR" },
    { "descriptor": "GPIB0::12::INSTR", "openStatus": "0xBFFF0015" },
    { "descriptor": "ASRL3::INSTR" },
    { "descriptor": "TCPIP0::192.0.2.7::inst0::INSTR", "hostName": "box.example" },
    { "descriptor": "TCPIP0::box.example::hislip0::INSTR", "address": "192.0.2.7",
      "deviceName": "hislip0" },
    { "descriptor": "TCPIP0::192.0.2.7::5025::SOCKET" },
    { "descriptor": "USB0::0x1234::0x5678::SN42::INSTR" },
    { "descriptor": "PXI0::3-5::INSTR" },
    { "descriptor": "TCPIP0::192.0.2.8::inst0::INSTR", "openLatencyMs": 200 }
  ]
})";

// The caller owns the session and closes it. A failure ends the whole run through qFatal(),
// because the Qt Test check macros return without a value and so cannot be used in a function that
// returns one.
ViSession openRm()
{
    ViSession rm = 0;
    if (viOpenDefaultRM(&rm) != VI_SUCCESS)
        qFatal("no resource manager");
    return rm;
}

// Gives the descriptors actually delivered, while `reported` gets the count the library claimed.
// The two can differ: with a claimed count of 4 and one matching resource, the list holds one text
// and `reported` is 4. Both optional outputs are written on failure too.
QStringList findAll(ViSession rm, const char *expression, ViStatus *status = nullptr,
                    ViUInt32 *reported = nullptr)
{
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    const ViStatus st = viFindRsrc(rm, expression, &list, &count, desc);
    if (status)
        *status = st;
    if (reported)
        *reported = count;
    QStringList found;
    // A failed search makes no find list, so there is nothing to close on this path.
    if (st != VI_SUCCESS)
        return found;
    // viFindRsrc() itself delivers the first descriptor, so the loop starts at 1 and asks for at
    // most count - 1 more. It also ends at the first viFindNext() that fails, which keeps a count
    // that is too high from adding repeats of the last text.
    found << QString::fromLatin1(desc);
    for (ViUInt32 i = 1; i < count && viFindNext(list, desc) == VI_SUCCESS; ++i)
        found << QString::fromLatin1(desc);
    // Closed here and not left to the manager, so that repeated searches on one manager do not
    // pile up open objects.
    viClose(list);
    return found;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name. init() and cleanup() run around every row, so rows do not depend on each
// other's simulator state.
class tst_simulator_visa : public QObject
{
    Q_OBJECT

private slots:
    // The reset comes first, so that the loaded description is the one in force when the test
    // begins. Tests of the default or environment system call reset() again to drop it.
    void init()
    {
        qxsim::reset();
        QString error;
        QVERIFY2(qxsim::loadSystem(kSystem, &error), qPrintable(error));
    }
    // Runs even when a failed check has left a test early. Tests that change the find count excess
    // or the text output mode do not restore them and rely on this reset.
    void cleanup() { qxsim::reset(); }

    void defaultSystemWhenNoFileIsNamed()
    {
        // An empty value counts as no file named. It has to be set before reset(), which is where
        // the choice between the named file and the default system is made.
        qputenv("QX_SIM_SYSTEM", "");
        qxsim::reset();
        const ViSession rm = openRm();
        const QStringList found = findAll(rm, "?*INSTR");
        // The comparison covers the order as well as the names: a search delivers its matches in
        // the order of the description.
        QCOMPARE(found, QStringList({"VXI0::0::INSTR", "VXI0::3::INSTR",
                                     "TCPIP0::carrier-lan.example::inst0::INSTR",
                                     "TCPIP0::192.0.2.10::inst0::INSTR",
                                     "TCPIP0::192.0.2.20::inst0::INSTR", "ASRL1::INSTR"}));
        viClose(rm);
        // The manager was the last open object, since findAll() has already closed its find list.
        QCOMPARE(qxsim::openObjectCount(), 0);
    }

    void systemFileNamedByTheEnvironment()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(R"({ "resources": [ { "descriptor": "ASRL7::INSTR" } ] })");
        // Closing writes the buffered text out, so that the simulator finds the complete file when
        // it opens it by name.
        file.close();
        qputenv("QX_SIM_SYSTEM", file.fileName().toLocal8Bit());
        qxsim::reset();
        const ViSession rm = openRm();
        QCOMPARE(findAll(rm, "?*INSTR"), QStringList{"ASRL7::INSTR"});
        viClose(rm);
        // A file that does not parse gives an empty system, not a misleading default one.
        QVERIFY(file.open());
        // The temporary file keeps its name when it is opened again, so QX_SIM_SYSTEM still points
        // to it and a reset() is enough to have the new content read.
        file.write("{ broken");
        file.close();
        qxsim::reset();
        ViSession rm2 = openRm();
        ViStatus st = 0;
        QCOMPARE(findAll(rm2, "?*INSTR", &st), QStringList());
        // An empty system still gives a working resource manager; the search reports that nothing
        // matches.
        QCOMPARE(st, VI_ERROR_RSRC_NFOUND);
        // With the variable cleared, the calls below test loading by name alone: the same broken
        // file and a missing one must both return false.
        qputenv("QX_SIM_SYSTEM", "");
        QVERIFY(!qxsim::loadSystemFile(file.fileName()));
        QVERIFY(!qxsim::loadSystemFile(file.fileName() + ".absent"));
        qxsim::loadDefaultSystem();
        rm2 = openRm();
        // Six is the length of the list expected in defaultSystemWhenNoFileIsNamed(); change both
        // together.
        QCOMPARE(findAll(rm2, "?*INSTR").size(), 6);
        viClose(rm2);
    }

    // Only a regular file of at most 16 MiB is read: a FIFO would block the opening, a device
    // or a huge file would be read until memory runs out. Each is refused at once, by name and
    // through QX_SIM_SYSTEM (an empty system then, as for any unreadable description).
    void systemFileMustBeARegularFile_data()
    {
        // The kind is a keyword for something the test makes in its temporary folder. A text it
        // does not know is used as the path itself, as with /dev/zero. The reason is a part of the
        // expected error text, not the whole.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "not a regular file";
        QTest::newRow("endless device") << "/dev/zero"
                                        << "not a regular file";
        QTest::newRow("folder") << "folder"
                                << "not a regular file";
        QTest::newRow("larger than 16 MiB") << "large"
                                            << "larger than 16777216 bytes";
        QTest::newRow("absent") << "absent"
                                << "no such file";
    }
    void systemFileMustBeARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath("system.json");
        if (kind == "fifo") {
#ifdef Q_OS_UNIX
            // Nothing ever opens the writing end, so a plain blocking open for reading would hang
            // the test here instead of failing it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
            QSKIP("no FIFOs here");
#endif
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "large") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file begins with a valid description, and the expected reason is the size, so
            // the limit has to be reported rather than a parse error over the padding. The resize
            // below makes it 16777217 bytes, one more than allowed.
            file.write(R"({ "resources": [] })");
            QVERIFY(file.resize(16 * 1024 * 1024 + 1)); // sparse: quick to make
        } else if (kind != "absent") {
            path = kind;
        }
        // Covers both attempts, the direct load and the one through the environment, against the
        // single limit at the end.
        QElapsedTimer timer;
        timer.start();
        QString error;
        QVERIFY(!qxsim::loadSystemFile(path, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        const ViSession rm = openRm();
        QCOMPARE(findAll(rm, "ASRL?*").size(), 1); // the system in place stays
        viClose(rm);

        // The variable is cleared again before the manager is opened, so the empty search result
        // below shows that reset() itself read the file name. Moving the second qputenv() above
        // the reset would give the default system.
        qputenv("QX_SIM_SYSTEM", QFile::encodeName(path));
        qxsim::reset();
        qputenv("QX_SIM_SYSTEM", "");
        ViSession rm2 = openRm();
        ViStatus st = 0;
        QCOMPARE(findAll(rm2, "?*INSTR", &st), QStringList());
        viClose(rm2);
        // The variable is empty by now, so this leaves the refused file behind and returns to the
        // default system.
        qxsim::reset();
        // A generous limit, meant to catch reading that goes on for long, not to measure speed.
        QVERIFY(timer.elapsed() < 10000);
    }

    void errorTextsFromTheSystemFile()
    {
        QString error;
        QVERIFY2(qxsim::loadSystem(R"({"errorTexts": {"0xBFFC0002": "<b>Gate</b> lost"}})", &error),
                 qPrintable(error));
        ViChar text[qx4716_ERRMSG_BUFLEN] = {};
        // No session is needed to look up a text. The cast is there because 0xBFFC0002 does not
        // fit a signed 32-bit value as a literal; as a ViStatus it is negative, which marks an
        // error.
        qx4716_error_message(VI_NULL, ViStatus(0xBFFC0002), text);
        QCOMPARE(QByteArray(text), QByteArray("<b>Gate</b> lost"));
        // Texts from a description last only as long as that description, so the same code must
        // give another text after the reset.
        qxsim::reset();
        qx4716_error_message(VI_NULL, ViStatus(0xBFFC0002), text);
        QVERIFY(QByteArray(text) != QByteArray("<b>Gate</b> lost"));
    }

    // The worked example of the documentation loads and behaves as described there.
    void documentedExample()
    {
        QFile doc(QStringLiteral(QXSIM_DOC));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        const QByteArray text = doc.readAll();
        // The opening fence with its line break is 8 characters long, so `from` is the first
        // character of the JSON. Only the first such block of the document is taken, up to the
        // next fence.
        const qsizetype from = text.indexOf("```json\n") + 8;
        const QByteArray json = text.mid(from, text.indexOf("```", from) - from);
        QString error;
        QVERIFY2(qxsim::loadSystem(json, &error), qPrintable(error));
        const ViSession rm = openRm();
        QCOMPARE(findAll(rm, "?*INSTR").size(), 4);
        char host[VI_FIND_BUFLEN] = {};
        for (const char *name :
             {"TCPIP0::192.0.2.10::inst0::INSTR", "TCPIP0::lab.example::inst0::INSTR"}) {
            ViSession vi = 0;
            QCOMPARE(viOpen(rm, name, VI_NULL, 0, &vi), VI_SUCCESS);
            // The device opened by name must time out when asked for its host name, while the one
            // opened by address answers. Both must give the same address, so the example describes
            // one box reachable in two ways.
            const bool byName = QByteArray(name).contains("lab");
            QCOMPARE(viGetAttribute(vi, VI_ATTR_TCPIP_HOSTNAME, host),
                     byName ? VI_ERROR_TMO : VI_SUCCESS);
            QCOMPARE(viGetAttribute(vi, VI_ATTR_TCPIP_ADDR, host), VI_SUCCESS);
            QCOMPARE(QByteArray(host), QByteArray("192.0.2.10"));
        }
        // Also closes the two instrument sessions that the loop left open.
        viClose(rm);
    }

    void invalidDescriptionIsRefused_data()
    {
        // Each row is a small description with one fault. The reason is a part of the error text;
        // where it is a path such as resources[0].carrier.positions, the row also checks that the
        // message leads to the exact place, with array indexes counted from 0.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{ resources") << "JSON error";
        QTest::newRow("misspelt key") << QByteArray(R"({"resource": []})") << "unknown key";
        QTest::newRow("no descriptor form")
            << QByteArray(R"({"resources": [{"descriptor": "box"}]})") << "descriptor";
        QTest::newRow("unknown carrier")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier": "x"}]})")
            << "no carrier";
        QTest::newRow("three-letter subtype")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier":
                 {"positions": [{"card": {"subtype": "AAA"}}]}}]})")
            << "subtype";
        QTest::newRow("resources as an object")
            << QByteArray(R"({"resources": {}})") << "resources: an array is expected";
        QTest::newRow("faults as a text")
            << QByteArray(R"({"faults": "none"})") << "faults: an array is expected";
        QTest::newRow("carriers as an array")
            << QByteArray(R"({"carriers": []})") << "carriers: an object is expected";
        QTest::newRow("positions as a text")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier":
                 {"positions": "abc"}}]})")
            << "resources[0].carrier.positions: an array is expected";
        QTest::newRow("channels as a number")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier":
                 {"positions": [{"card": {"channels": 5}}]}}]})")
            << "resources[0].carrier.positions[0].card.channels: an array is expected";
        QTest::newRow("status script as an object")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier":
                 {"positions": [{"card": {"statusScript": {}}}]}}]})")
            << "card.statusScript: an array is expected";
        QTest::newRow("queued intervals as a number")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier":
                 {"positions": [{"card": {"channels": [{"queuedIntervals": 1e-3}]}}]}}]})")
            << "card.channels[0].queuedIntervals: an array is expected";
        QTest::newRow("pulse readings as an object")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier":
                 {"positions": [{"card": {"channels": [{"pulseReadings": {}}]}}]}}]})")
            << "card.channels[0].pulseReadings: an array is expected";
        // The key "-1" becomes part of the path in the message, just as a member name would.
        QTest::newRow("error text not a text")
            << QByteArray(R"({"errorTexts": {"-1": 5}})") << "errorTexts.-1.text";
        QTest::newRow("error texts as an array")
            << QByteArray(R"({"errorTexts": []})") << "errorTexts: an object is expected";
        QTest::newRow("text outputs as a number")
            << QByteArray(R"({"textOutputs": 1})") << "textOutputs: an object is expected";
        QTest::newRow("noise as a number")
            << QByteArray(R"({"resources": [{"descriptor": "VXI0::1::INSTR", "carrier":
                 {"positions": [{"card": {"channels": [{"noise": 0.1}]}}]}}]})")
            << "card.channels[0].noise: an object is expected";
    }
    void invalidDescriptionIsRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        QString error;
        // init() has put kSystem in place. A refused description must not replace it, not even
        // partly, which the search below checks.
        QVERIFY(!qxsim::loadSystem(json, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // The system in place stays.
        const ViSession rm = openRm();
        QCOMPARE(findAll(rm, "ASRL?*").size(), 1);
        viClose(rm);
    }

    void expressions_data()
    {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("every instrument") << QByteArray("?*INSTR")
                                          << QStringList{"VXI0::5::INSTR",
                                                         "GPIB-VXI0::9::INSTR",
                                                         "GPIB0::12::INSTR",
                                                         "ASRL3::INSTR",
                                                         "TCPIP0::192.0.2.7::inst0::INSTR",
                                                         "TCPIP0::box.example::hislip0::INSTR",
                                                         "USB0::0x1234::0x5678::SN42::INSTR",
                                                         "PXI0::3-5::INSTR",
                                                         "TCPIP0::192.0.2.8::inst0::INSTR"};
        // The empty list is a marker here, not an expected result: expressions() then checks for
        // all ten resources, the socket included.
        QTest::newRow("everything includes sockets") << QByteArray("?*") << QStringList{};
        QTest::newRow("case is ignored")
            << QByteArray("asrl?*instr") << QStringList{"ASRL3::INSTR"};
        QTest::newRow("? is one character")
            << QByteArray("VXI?::5::INSTR") << QStringList{"VXI0::5::INSTR"};
        // Here * repeats the class before it, so any number of digits may follow GPIB.
        // GPIB-VXI0::9::INSTR stays out because its hyphen is not a digit.
        QTest::newRow("class of characters")
            << QByteArray("GPIB[0-9]*::?*") << QStringList{"GPIB0::12::INSTR"};
        // The class rules out the first letters of all other resources (T, G, U, V and P), which
        // leaves the one that begins with A.
        QTest::newRow("negated class") << QByteArray("[^TGUVP]?*") << QStringList{"ASRL3::INSTR"};
        // The bar splits the whole expression, so each side is a complete pattern: ASRL?* or
        // PXI?*.
        QTest::newRow("alternatives")
            << QByteArray("ASRL?*|PXI?*") << QStringList{"ASRL3::INSTR", "PXI0::3-5::INSTR"};
        QTest::newRow("sockets only")
            << QByteArray("TCPIP?*SOCKET") << QStringList{"TCPIP0::192.0.2.7::5025::SOCKET"};
        // The C++ literal holds two backslashes, the expression only one, which makes the hyphen
        // an ordinary character.
        QTest::newRow("escaped character")
            << QByteArray("PXI0::3\\-5::INSTR") << QStringList{"PXI0::3-5::INSTR"};
        QTest::newRow("a + repeats")
            << QByteArray("TCPIP0::192.0.2.7:+?*")
            << QStringList{"TCPIP0::192.0.2.7::inst0::INSTR", "TCPIP0::192.0.2.7::5025::SOCKET"};
    }
    void expressions()
    {
        QFETCH(QByteArray, expression);
        QFETCH(QStringList, expected);
        const ViSession rm = openRm();
        ViStatus st = 0;
        ViUInt32 count = 0;
        const QStringList found = findAll(rm, expression.constData(), &st, &count);
        QCOMPARE(st, VI_SUCCESS);
        if (expected.isEmpty())
            QCOMPARE(found.size(), 10);
        else
            QCOMPARE(found, expected);
        // No excess is set in this test, so the claimed count and the delivered descriptors must
        // agree.
        QCOMPARE(int(count), found.size());
        viClose(rm);
    }

    void badOrEmptySearches_data()
    {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<ViStatus>("status");
        QTest::newRow("no match") << QByteArray("GPIB7::?*") << VI_ERROR_RSRC_NFOUND;
        // A repeat sign needs something before it to repeat, so this is a malformed expression and
        // not a search without matches.
        QTest::newRow("leading repeat") << QByteArray("*INSTR") << VI_ERROR_INV_EXPR;
        QTest::newRow("open class") << QByteArray("[ab?*") << VI_ERROR_INV_EXPR;
        // The filter in braces is refused as a whole, even though the part before it is valid by
        // itself.
        QTest::newRow("attribute expression")
            << QByteArray("?*INSTR{VI_ATTR_SLOT==3}") << VI_ERROR_INV_EXPR;
    }
    void badOrEmptySearches()
    {
        QFETCH(QByteArray, expression);
        QFETCH(ViStatus, status);
        const ViSession rm = openRm();
        // 77 is an arbitrary mark: if it is still there after the call, the library did not write
        // a handle.
        ViFindList list = 77;
        ViUInt32 count = 77;
        char desc[VI_FIND_BUFLEN] = "untouched";
        QCOMPARE(viFindRsrc(rm, expression.constData(), &list, &count, desc), status);
        QCOMPARE(list, ViFindList(77)); // no find list is made
        viClose(rm);
        QCOMPARE(qxsim::openObjectCount(), 0);
    }

    void findCountAboveTheDescriptorsDelivered()
    {
        // One ASRL resource plus an excess of 3 makes the claimed count 4, yet the first
        // viFindNext() already fails. Callers therefore have to watch the status and not trust the
        // count.
        qxsim::setFindCountExcess(3);
        const ViSession rm = openRm();
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN];
        QCOMPARE(viFindRsrc(rm, "ASRL?*", &list, &count, desc), VI_SUCCESS);
        QCOMPARE(count, ViUInt32(4));
        QCOMPARE(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
        viClose(rm); // closes the find list with it
        QCOMPARE(qxsim::openObjectCount(), 0);
        // The handle died with its manager, so closing it a second time is reported as an invalid
        // object.
        QCOMPARE(viClose(list), VI_ERROR_INV_OBJECT);
    }

    void attributes_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("interfaceType");
        // The three text columns follow a similar rule: an empty text means that the query must
        // fail.
        QTest::addColumn<int>("slot"); // -1: the query fails
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("device");
        // The slot comes from the "slot" key, 7, and not from the 5 in the descriptor. The
        // GPIB-VXI row has no such key and so falls back to the 9 in its descriptor.
        QTest::newRow("VXI slot given apart from the address")
            << QByteArray("VXI0::5::INSTR") << VI_INTF_VXI << 7 << QByteArray() << QByteArray()
            << QByteArray();
        QTest::newRow("GPIB-VXI slot from the address")
            << QByteArray("GPIB-VXI0::9::INSTR") << VI_INTF_GPIB_VXI << 9 << QByteArray()
            << QByteArray() << QByteArray();
        QTest::newRow("serial") << QByteArray("ASRL3::INSTR") << VI_INTF_ASRL << -1 << QByteArray()
                                << QByteArray() << QByteArray();
        QTest::newRow("LAN by address")
            << QByteArray("TCPIP0::192.0.2.7::inst0::INSTR") << VI_INTF_TCPIP << -1
            << QByteArray("192.0.2.7") << QByteArray("box.example") << QByteArray("inst0");
        // The name differs from the description in case and lacks the board number, and must still
        // open the hislip0 entry. Its address comes from the "address" key, as the descriptor
        // holds only a host name.
        QTest::newRow("LAN by host name")
            << QByteArray("tcpip::box.example::hislip0::instr") << VI_INTF_TCPIP << -1
            << QByteArray("192.0.2.7") << QByteArray("box.example") << QByteArray("hislip0");
        QTest::newRow("USB") << QByteArray("USB0::0x1234::0x5678::SN42::INSTR") << VI_INTF_USB << -1
                             << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("PXI") << QByteArray("PXI0::3-5::INSTR") << VI_INTF_PXI << -1 << QByteArray()
                             << QByteArray() << QByteArray();
    }
    void attributes()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, interfaceType);
        QFETCH(int, slot);
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, device);
        const ViSession rm = openRm();
        ViSession vi = 0;
        QCOMPARE(viOpen(rm, descriptor.constData(), VI_NULL, 0, &vi), VI_SUCCESS);
        // 16-bit attributes write exactly two bytes.
        unsigned char raw[4];
        // The mark in the third byte shows whether the library wrote more than 16 bits; a 32-bit
        // write would overwrite it.
        memset(raw, 0xEE, sizeof raw);
        QCOMPARE(viGetAttribute(vi, VI_ATTR_INTF_TYPE, raw), VI_SUCCESS);
        ViUInt16 type = 0;
        memcpy(&type, raw, 2);
        QCOMPARE(int(type), interfaceType);
        QCOMPARE(raw[2], 0xEE);
        ViInt16 s = -1;
        const ViStatus slotStatus = viGetAttribute(vi, VI_ATTR_SLOT, &s);
        // Negative VISA statuses are errors, so this compares "the query failed" with "no slot is
        // expected", whichever error it is.
        QCOMPARE(slotStatus < 0, slot < 0);
        if (slot >= 0)
            QCOMPARE(int(s), slot);
        const std::pair<ViAttr, QByteArray> texts[] = {{VI_ATTR_TCPIP_ADDR, address},
                                                       {VI_ATTR_TCPIP_HOSTNAME, host},
                                                       {VI_ATTR_TCPIP_DEVICE_NAME, device}};
        for (const auto &[attr, expected] : texts) {
            char buf[VI_FIND_BUFLEN] = {};
            const ViStatus st = viGetAttribute(vi, attr, buf);
            QCOMPARE(st < 0, expected.isEmpty());
            // The buffer starts zeroed, so on failure this also checks that no text was left in
            // it.
            QCOMPARE(QByteArray(buf), st < 0 ? QByteArray() : expected);
        }
        viClose(vi);
        viClose(rm);
    }

    void openStatusAndNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<ViStatus>("status");
        QTest::newRow("listed") << QByteArray("ASRL3::INSTR") << VI_SUCCESS;
        // A missing board number stands for 0, so this finds VXI0::5::INSTR.
        QTest::newRow("board number left out") << QByteArray("VXI::5::INSTR") << VI_SUCCESS;
        // A missing device name stands for inst0. The socket at the same address must not be
        // chosen.
        QTest::newRow("device name left out")
            << QByteArray("TCPIP0::192.0.2.7::INSTR") << VI_SUCCESS;
        // 0xBFFF0015 from the description is VI_ERROR_TMO. The resource is found by searches but
        // fails to open.
        QTest::newRow("failing resource") << QByteArray("GPIB0::12::INSTR") << VI_ERROR_TMO;
        // A well-formed name that is not in the system gives a different error from a text that is
        // no descriptor at all, as in the next row.
        QTest::newRow("absent") << QByteArray("GPIB0::13::INSTR") << VI_ERROR_RSRC_NFOUND;
        QTest::newRow("no descriptor") << QByteArray("hello") << VI_ERROR_INV_RSRC_NAME;
    }
    void openStatusAndNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(ViStatus, status);
        const ViSession rm = openRm();
        ViSession vi = 0;
        QCOMPARE(viOpen(rm, name.constData(), VI_NULL, 0, &vi), status);
        QCOMPARE(vi != 0, status == VI_SUCCESS);
        // Two objects are the manager and the instrument; after a failed open only the manager may
        // remain.
        QCOMPARE(qxsim::openObjectCount(), status == VI_SUCCESS ? 2 : 1);
        viClose(rm); // closes the instrument session too
        QCOMPARE(qxsim::openObjectCount(), 0);
        // Closing the null handle is no error: it gives a positive status, which in VISA is a
        // warning.
        QCOMPARE(viClose(VI_NULL) > 0, true);
    }

    // 128 threads open the slow resource at once on one manager and read attributes: the open
    // latency overlaps, and every thread gets its own session with correct answers.
    void manyThreadsOpenAndReadAtOnce()
    {
        const ViSession rm = openRm();
        // The threads only add to this counter, and the checks run on the main thread after the
        // join. A failed Qt Test check would merely return from the lambda.
        std::atomic<int> good{0};
        std::vector<std::thread> threads;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 128; ++i) {
            // `i` is copied because the loop changes it while threads run. The rest is captured by
            // reference, which holds because all threads are joined before those variables go
            // away.
            threads.emplace_back([&, i] {
                // Odd threads take the resource with 200 ms latency and even ones a resource
                // without any, so 64 of the 128 opens are slow. The two addresses differ, so an
                // answer from another thread's session would be noticed.
                const char *name = i % 2 ? "TCPIP0::192.0.2.8::inst0::INSTR"
                                         : "TCPIP0::box.example::hislip0::INSTR";
                ViSession vi = 0;
                if (viOpen(rm, name, VI_NULL, 0, &vi) != VI_SUCCESS)
                    return;
                bool ok = true;
                for (int k = 0; k < 50; ++k) {
                    ViUInt16 type = 0;
                    char addr[VI_FIND_BUFLEN] = {};
                    // Once a check fails, the short circuit skips all later reads, and the thread
                    // is not counted as good.
                    ok = ok && viGetAttribute(vi, VI_ATTR_INTF_TYPE, &type) == VI_SUCCESS &&
                         type == VI_INTF_TCPIP &&
                         viGetAttribute(vi, VI_ATTR_TCPIP_ADDR, addr) == VI_SUCCESS &&
                         QByteArray(addr) == (i % 2 ? "192.0.2.8" : "192.0.2.7");
                }
                ok = ok && viClose(vi) == VI_SUCCESS;
                good += ok ? 1 : 0;
            });
        }
        for (std::thread &t : threads)
            t.join();
        // 64 slow opens one after another would take 12800 ms. The limit below is a quarter of
        // that, 3200 ms, which leaves room for a loaded machine but not for opens that wait for
        // each other.
        QCOMPARE(good.load(), 128);
        // 64 opens of 200 ms each: far below their sum when they overlap.
        QVERIFY2(timer.elapsed() < 64 * 200 / 4, qPrintable(QString::number(timer.elapsed())));
        // Every thread closed its own session, so only the manager is left.
        QCOMPARE(qxsim::openObjectCount(), 1);
        viClose(rm);
        int opens = 0;
        // The journal is still readable after the manager is closed. The name is compared in full,
        // so viOpenDefaultRM is not counted.
        for (const qxsim::JournalEntry &e : qxsim::journal())
            opens += e.function == QLatin1String("viOpen") && e.status == VI_SUCCESS ? 1 : 0;
        QCOMPARE(opens, 128);
    }

    void textOutputsAtFullSize_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::newRow("zero-filled to 256 bytes") << true;
        QTest::newRow("256 bytes without a terminator") << false;
    }
    void textOutputsAtFullSize()
    {
        QFETCH(bool, terminate);
        // Makes the library fill the whole 256-byte output, either with zeros after the text or
        // with no zero anywhere, so that callers relying on a terminator can be tested.
        qxsim::setTextOutputs(true, terminate);
        const ViSession rm = openRm();
        // The 8 extra bytes are a guard area: the first of them must still hold its 'x' after the
        // call.
        char buf[VI_FIND_BUFLEN + 8];
        memset(buf, 'x', sizeof buf);
        ViFindList list = 0;
        ViUInt32 count = 0;
        QCOMPARE(viFindRsrc(rm, "ASRL?*", &list, &count, buf), VI_SUCCESS);
        // The length, 12 characters, is given explicitly because the buffer may have no terminator
        // to stop at.
        QCOMPARE(QByteArray(buf, 12), QByteArray("ASRL3::INSTR"));
        QCOMPARE(buf[VI_FIND_BUFLEN - 1] == 0, terminate);
        // The last byte alone would not show a zero placed right after the text, so the whole
        // output is searched.
        QCOMPARE(memchr(buf, 0, VI_FIND_BUFLEN) != nullptr, terminate);
        QCOMPARE(buf[VI_FIND_BUFLEN], 'x'); // nothing beyond the contract size
        viClose(rm);
    }

    void everySessionNamesTheSimulatedMaker()
    {
        // So that a program can tell this platform from a real one, whatever it has opened.
        const ViSession rm = openRm();
        ViSession serial = 0;
        QCOMPARE(viOpen(rm, "ASRL3::INSTR", VI_NULL, 0, &serial), VI_SUCCESS);
        // The manager and an instrument session are both asked, since a program may hold only one
        // of them when it needs to know.
        for (ViSession session : {rm, serial}) {
            char maker[VI_FIND_BUFLEN] = {};
            QCOMPARE(viGetAttribute(session, VI_ATTR_RSRC_MANF_NAME, maker), VI_SUCCESS);
            QVERIFY2(QByteArray(maker).contains("Simulated"), maker);
        }
        viClose(serial);
        viClose(rm);
    }
};

// Runs the tests on a QCoreApplication, so no display or window system is needed.
QTEST_GUILESS_MAIN(tst_simulator_visa)
#include "tst_simulator_visa.moc"
