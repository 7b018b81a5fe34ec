// Fault injection, the call journal, scenarios from a system file, and the exit of a process that
// is still counting.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>
#include <thread>

#include "qx2150.h"
#include "qx4716.h"
#include "qxsim_control.h"

class tst_simulator_faults : public QObject
{
    Q_OBJECT

    ViSession m_rm = 0;

    ViStatus open(const char *name, ViSession *vi) { return viOpen(m_rm, name, VI_NULL, 0, vi); }

private slots:
    void init()
    {
        qxsim::reset();
        QCOMPARE(viOpenDefaultRM(&m_rm), VI_SUCCESS);
    }
    void cleanup()
    {
        qxsim::reset();
        qxsim::setJournalEnabled(true);
    }

    void byOccurrence()
    {
        ViSession vi = 0;
        qxsim::failCall("viOpen", VI_ERROR_RSRC_BUSY, 2);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_ERROR_RSRC_BUSY);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_ERROR_RSRC_BUSY);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_SUCCESS);
        qxsim::Fault third;
        third.function = "viOpen";
        third.status = VI_ERROR_TMO;
        third.skip = 2;
        third.count = 1;
        qxsim::addFault(third);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_SUCCESS);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_SUCCESS);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_ERROR_TMO);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_SUCCESS);
        // Always, until removed; the later fault is checked first.
        const int always = qxsim::failCall("viOpen", VI_ERROR_SYSTEM_ERROR);
        const int later = qxsim::failCall("viOpen", VI_ERROR_TMO, 1);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_ERROR_TMO);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(open("ASRL1::INSTR", &vi), VI_ERROR_SYSTEM_ERROR);
        qxsim::removeFault(always);
        qxsim::removeFault(later);
        QCOMPARE(open("ASRL1::INSTR", &vi), VI_SUCCESS);
        qxsim::failCall("viClose", VI_ERROR_SYSTEM_ERROR);
        qxsim::clearFaults();
        QCOMPARE(viClose(vi), VI_SUCCESS);
    }

    void byArgument_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("channel") << "channel";
        QTest::newRow("descriptor of a driver session") << "descriptor";
        QTest::newRow("session") << "session";
    }
    void byArgument()
    {
        QFETCH(QString, kind);
        ViSession vxi = 0, lan = 0;
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 1, 1, 1, &vxi), VI_SUCCESS);
        QCOMPARE(qx4716_initCard("TCPIP0::192.0.2.10::inst0::INSTR", 1, 1, 1, &lan), VI_SUCCESS);
        qxsim::Fault f;
        f.function = "qx4716_setLimitCnt";
        f.status = ViStatus(0xBFFC0003UL);
        if (kind == "channel")
            f.channel = 3;
        else if (kind == "descriptor")
            f.descriptor = "vxi0::3::instr";
        else
            f.session = lan;
        qxsim::addFault(f);
        for (const ViSession vi : {vxi, lan}) {
            for (ViInt16 ch = 1; ch <= 8; ++ch) {
                const bool hit = kind == "channel"      ? ch == 3
                                 : kind == "descriptor" ? vi == vxi
                                                        : vi == lan;
                QCOMPARE(qx4716_setLimitCnt(vi, ch, 5) != VI_SUCCESS, hit);
            }
        }
        qx4716_close(vxi);
        qx4716_close(lan);
    }

    void eachAttributeFailsOnItsOwn_data()
    {
        QTest::addColumn<uint>("attribute");
        QTest::newRow("slot") << uint(VI_ATTR_SLOT);
        QTest::newRow("interface type") << uint(VI_ATTR_INTF_TYPE);
        QTest::newRow("address") << uint(VI_ATTR_TCPIP_ADDR);
        QTest::newRow("host name") << uint(VI_ATTR_TCPIP_HOSTNAME);
        QTest::newRow("device name") << uint(VI_ATTR_TCPIP_DEVICE_NAME);
    }
    void eachAttributeFailsOnItsOwn()
    {
        QFETCH(uint, attribute);
        qxsim::Fault f;
        f.function = "viGetAttribute";
        f.status = VI_ERROR_TMO;
        f.attribute = attribute;
        f.descriptor = "TCPIP0::192.0.2.10::inst0::INSTR";
        qxsim::addFault(f);
        ViSession byName = 0, byAddress = 0;
        QCOMPARE(open("TCPIP0::carrier-lan.example::inst0::INSTR", &byName), VI_SUCCESS);
        QCOMPARE(open("TCPIP0::192.0.2.10::inst0::INSTR", &byAddress), VI_SUCCESS);
        for (const ViAttr a : {VI_ATTR_INTF_TYPE, VI_ATTR_TCPIP_ADDR, VI_ATTR_TCPIP_HOSTNAME,
                               VI_ATTR_TCPIP_DEVICE_NAME}) {
            char buf[VI_FIND_BUFLEN] = {};
            QCOMPARE(viGetAttribute(byName, a, buf), VI_SUCCESS);
            QCOMPARE(viGetAttribute(byAddress, a, buf) == VI_ERROR_TMO, a == attribute);
        }
    }

    void outValues_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected"); // the 16-bit out-value after the call
        QTest::addColumn<bool>("journal");
        QTest::newRow("untouched") << int(qxsim::OutValues::Untouched) << 1234 << true;
        QTest::newRow("written as on success") << int(qxsim::OutValues::Written) << 1 << true;
        QTest::newRow("poisoned") << int(qxsim::OutValues::Poison) << int(ViInt16(0xA5A5)) << true;
        // Without the journal the calls collect nothing, yet match and write the same.
        QTest::newRow("untouched, journal off")
            << int(qxsim::OutValues::Untouched) << 1234 << false;
        QTest::newRow("written, journal off") << int(qxsim::OutValues::Written) << 1 << false;
        QTest::newRow("poisoned, journal off")
            << int(qxsim::OutValues::Poison) << int(ViInt16(0xA5A5)) << false;
    }
    void outValues()
    {
        QFETCH(int, mode);
        QFETCH(int, expected);
        QFETCH(bool, journal);
        qxsim::setJournalEnabled(journal);
        qxsim::clearJournal();
        ViSession vi = 0;
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 1, 1, 1, &vi), VI_SUCCESS);
        qxsim::Fault f;
        f.function = "qx4716_getTimeBase";
        f.status = ViStatus(0xBFFC0002UL);
        f.out = qxsim::OutValues(mode);
        qxsim::addFault(f);
        ViInt16 raw[2] = {1234, 1234};
        QCOMPARE(qx4716_getTimeBase(vi, raw), f.status);
        QCOMPARE(int(raw[0]), expected);
        QCOMPARE(raw[1], ViInt16(1234)); // exactly two bytes
        // Texts: poisoned over a short terminated stretch, or over the full contract size.
        f.function = "qx4716_error_message";
        f.out = qxsim::OutValues::Poison;
        qxsim::addFault(f);
        char text[qx4716_ERRMSG_BUFLEN + 1];
        memset(text, 0, sizeof text);
        QCOMPARE(qx4716_error_message(vi, VI_ERROR_TMO, text), f.status);
        QCOMPARE(strlen(text), size_t(8));
        QCOMPARE(uchar(text[0]), uchar(0xA5));
        qxsim::setTextOutputs(true, true);
        QCOMPARE(qx4716_error_message(vi, VI_ERROR_TMO, text), f.status);
        QCOMPARE(uchar(text[qx4716_ERRMSG_BUFLEN - 1]), uchar(0xA5));
        QCOMPARE(text[qx4716_ERRMSG_BUFLEN], '\0');
        qx4716_close(vi);
        QCOMPARE(qxsim::journal().isEmpty(), !journal);
    }

    void journalRecordsCalls()
    {
        qxsim::clearJournal();
        ViSession vi = 0;
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 1, 1, 1, &vi), VI_SUCCESS);
        QCOMPARE(qx4716_configureChannel(vi, 2, 1, 0, -0.25), VI_SUCCESS);
        QVERIFY(qx4716_setTimeBase(vi, 9) < 0);
        ViInt16 edge = 0;
        QCOMPARE(qx4716_getTICNTconf(vi, 2, &edge, nullptr, nullptr, nullptr), VI_SUCCESS);
        quint64 worker = 0;
        std::thread([&] {
            worker = quint64(quintptr(QThread::currentThreadId()));
            ViInt16 slot = 0;
            viGetAttribute(vi, VI_ATTR_SLOT, &slot);
        }).join();
        qx4716_close(vi);
        const QList<qxsim::JournalEntry> j = qxsim::journal();
        QCOMPARE(j.size(), 6);
        QCOMPARE(j[0].text(), QStringLiteral("qx4716_initCard(\"VXI0::3::INSTR\", 1, 1, 1, &)"));
        QCOMPARE(j[0].outs, QVariantList{vi});
        QCOMPARE(j[1].text(), QStringLiteral("qx4716_configureChannel(2, 1, 0, -0.25)"));
        QCOMPARE(j[1].args.first().toUInt(), vi);
        QCOMPARE(j[2].status, ViStatus(0xBFFC0002UL));
        QCOMPARE(j[3].text(), QStringLiteral("qx4716_getTICNTconf(2, &, null, null, null)"));
        QCOMPARE(j[3].outs, QVariantList{1});
        QCOMPARE(j[4].text(),
                 QStringLiteral("viGetAttribute(%1, %2, &)").arg(vi).arg(VI_ATTR_SLOT));
        QCOMPARE(j[4].outs, QVariantList{3});
        QCOMPARE(j[4].thread, worker);
        QCOMPARE(j[0].thread, quint64(quintptr(QThread::currentThreadId())));
        QCOMPARE(qxsim::journalTexts("qx4716_close"), QStringList{"qx4716_close()"});
        qxsim::clearJournal();
        QVERIFY(qxsim::journal().isEmpty());
    }

    void scenarioFromTheSystemFile()
    {
        QVERIFY(qxsim::loadSystem(R"({
          "findCountExcess": 1,
          "textOutputs": { "fullSize": true, "terminate": false },
          "faults": [ { "function": "qx4716_setCOMTrig", "status": "0xBFFC0002", "skip": 1 } ],
          "resources": [ { "descriptor": "VXI0::3::INSTR", "carrier": { "positions": [
            { "card": { "statusScript": [ { "state": 2, "pending": 3 }, { "state": 3 } ],
                        "channels": [ { "queuedIntervals": [ 0.25, 0.5 ],
                                        "pulseReadings": [ { "count": 42 } ] } ] } } ] } } ]
        })"));
        ViSession vi = 0;
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 1, 1, 1, &vi), VI_SUCCESS);
        QCOMPARE(qx4716_setCOMTrig(vi, 0), VI_SUCCESS);
        QCOMPARE(qx4716_setCOMTrig(vi, 0), ViStatus(0xBFFC0002UL));
        ViUInt16 state = 0;
        ViUInt32 pending = 0;
        QCOMPARE(qx4716_getDAQstatus(vi, &state, nullptr, nullptr, &pending), VI_SUCCESS);
        QCOMPARE(QList<uint>({state, pending}), QList<uint>({2, 3}));
        QCOMPARE(qx4716_getDAQstatus(vi, &state, nullptr, nullptr, &pending), VI_SUCCESS);
        QCOMPARE(QList<uint>({state, pending}), QList<uint>({3, 0}));
        std::vector<std::vector<double>> data(8, std::vector<double>(qx4716_MAX_INTERVALS));
        ViUInt32 counts[8];
        QCOMPARE(qx4716_readTIdata(vi, data[0].data(), data[1].data(), data[2].data(),
                                   data[3].data(), data[4].data(), data[5].data(), data[6].data(),
                                   data[7].data(), counts),
                 VI_SUCCESS);
        QCOMPARE(counts[0], 2u);
        QCOMPARE(data[0][1], 0.5);
        ViUInt32 n = 0;
        QCOMPARE(qx4716_readPCNT(vi, 1, &n), VI_SUCCESS);
        QCOMPARE(n, 42u);
        char revision[qx4716_REVISION_BUFLEN];
        QCOMPARE(qx4716_revision_query(vi, revision, nullptr), VI_SUCCESS);
        QVERIFY(!memchr(revision, 0, sizeof revision));
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN];
        QCOMPARE(viClose(m_rm), VI_ERROR_INV_OBJECT); // forgotten with the old system
        QCOMPARE(viOpenDefaultRM(&m_rm), VI_SUCCESS);
        QCOMPARE(viFindRsrc(m_rm, "?*INSTR", &list, &count, desc), VI_SUCCESS);
        QCOMPARE(count, 2u);
        qx4716_close(vi);
    }

    // A program that ends with exit(0) while counting: status 0, the journal on file, and what
    // was still open reported on stderr.
    void exitWhileCounting()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.txt");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QX_SIM_JOURNAL", journal);
        env.insert("QX_SIM_SYSTEM", "");
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(QXSIM_EXIT_HELPER), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(child.readAllStandardError().contains("still open at exit: driver session"));
        QFile file(journal);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines[0], QByteArray("qx4716_initCard(\"VXI0::3::INSTR\", 1, 1, 1, &) -> 0"));
        QCOMPARE(lines[3], QByteArray("qx4716_startDAQ(0) -> 0"));
    }

    // The journal grows with every call, so it is kept only when asked for: by QX_SIM_JOURNAL
    // (checked in a child process, where the journal starts from the environment) or by the
    // control interface's switch.
    void journalIsOffUnlessAsked_data()
    {
        QTest::addColumn<QString>("variable"); // QX_SIM_JOURNAL; "-": unset
        QTest::addColumn<bool>("kept");
        QTest::newRow("unset: off") << "-" << false;
        QTest::newRow("empty: off") << "" << false;
        QTest::newRow("0: off") << "0" << false;
        QTest::newRow("1: in memory, no file named 1") << "1" << true;
    }
    void journalIsOffUnlessAsked()
    {
        QFETCH(QString, variable);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QX_SIM_JOURNAL");
        if (variable != "-")
            env.insert("QX_SIM_JOURNAL", variable);
        env.insert("QXSIM_JOURNAL_CHILD", "1");
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir.path());
        child.start(QCoreApplication::applicationFilePath(), {"childCountsItsJournal"});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(out.contains(kept ? "journal entries: 2\n" : "journal entries: 0\n"),
                 out.constData());
        QVERIFY(QDir(dir.path()).isEmpty());

        qxsim::setJournalEnabled(false);
        qxsim::clearJournal();
        QVERIFY(!qxsim::journalEnabled());
        ViSession rm = 0;
        viOpenDefaultRM(&rm);
        QVERIFY(qxsim::journal().isEmpty());
        qxsim::setJournalEnabled(true);
        viClose(rm);
        QCOMPARE(qxsim::journalTexts(), QStringList{QStringLiteral("viClose(%1)").arg(rm)});
    }
    void childCountsItsJournal()
    {
        if (qEnvironmentVariableIsEmpty("QXSIM_JOURNAL_CHILD"))
            QSKIP("runs only as the child of journalIsOffUnlessAsked");
        qxsim::clearJournal();
        ViSession rm = 0;
        viOpenDefaultRM(&rm);
        viClose(rm);
        printf("journal entries: %d\n", int(qxsim::journal().size()));
        fflush(stdout);
    }
};

QTEST_GUILESS_MAIN(tst_simulator_faults)
#include "tst_simulator_faults.moc"
