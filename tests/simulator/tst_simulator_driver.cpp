// The simulated driver's sessions, identity, texts and configuration get/set pairs with their
// ranges, on the built-in default system.
#include <QTest>

#include <cstring>

#include "qx4716.h"
#include "qxsim_control.h"

class tst_simulator_driver : public QObject
{
    Q_OBJECT

    ViSession m_vi = 0;

private slots:
    void init()
    {
        // No system is loaded after the reset, so the descriptors, positions and serial number
        // used below come from the built-in one.
        qxsim::reset();
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 1, VI_TRUE, VI_TRUE, &m_vi), VI_SUCCESS);
        QCOMPARE(qxsim::lastDriverSession(), m_vi);
    }
    void cleanup()
    {
        qx4716_close(m_vi);
        QCOMPARE(qxsim::openObjectCount(), 0);
        qxsim::reset();
    }

    void opens_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("opens");
        QTest::newRow("this card at FC 3") << QByteArray("VXI0::3::INSTR") << 3 << true;
        QTest::newRow("LAN carrier by host name")
            << QByteArray("TCPIP0::carrier-lan.example::inst0::INSTR") << 1 << true;
        // Two resources separated by a comma open as one driver session, which is why the same
        // object count is expected for this row as for a single card.
        QTest::newRow("two cards at once")
            << QByteArray("VXI0::3::INSTR,TCPIP0::192.0.2.10::inst0::INSTR") << 1 << true;
        QTest::newRow("a 6210 at FC 2") << QByteArray("VXI0::3::INSTR") << 2 << false;
        QTest::newRow("beyond the positions") << QByteArray("VXI0::3::INSTR") << 5 << false;
        QTest::newRow("position 0") << QByteArray("VXI0::3::INSTR") << 0 << false;
        QTest::newRow("empty LAN position")
            << QByteArray("TCPIP0::192.0.2.10::inst0::INSTR") << 2 << false;
        QTest::newRow("serial port") << QByteArray("ASRL1::INSTR") << 1 << false;
        QTest::newRow("resource that does not answer")
            << QByteArray("TCPIP0::192.0.2.20::inst0::INSTR") << 1 << false;
        QTest::newRow("absent resource") << QByteArray("VXI0::9::INSTR") << 1 << false;
        QTest::newRow("no descriptor") << QByteArray("card") << 1 << false;
    }
    // A refused open leaves the session alone, and every status has a driver text.
    void opens()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, position);
        QFETCH(bool, opens);
        // The arbitrary start value shows whether a refused open writes to the session: it must
        // still be 12345 afterwards.
        ViSession vi = 12345;
        const ViStatus st =
            qx4716_initCard(descriptor.constData(), ViUInt16(position), VI_TRUE, VI_TRUE, &vi);
        QCOMPARE(st == VI_SUCCESS, opens);
        // Together the two comparisons rule out a positive status: an open either gives VI_SUCCESS
        // or a negative error, and a warning would fail the test in both kinds of row.
        QCOMPARE(st < 0, !opens);
        char text[qx4716_ERRMSG_BUFLEN] = {};
        // After a refused open there is no session to pass, so the text has to be available with
        // VI_NULL.
        QCOMPARE(qx4716_error_message(VI_NULL, st, text), VI_SUCCESS);
        QVERIFY(strlen(text) > 10);
        if (opens) {
            // One object is the session from init() and the other the one opened here.
            QCOMPARE(qxsim::openObjectCount(), 2);
            QCOMPARE(qx4716_close(vi), VI_SUCCESS);
            QVERIFY(qx4716_close(vi) < 0);
        } else {
            QCOMPARE(vi, ViSession(12345));
        }
    }

    void textsForEveryStatus()
    {
        char text[qx4716_ERRMSG_BUFLEN];
        const ViStatus known[] = {VI_SUCCESS,
                                  qx4716_WARN_PCNT_ERROR,
                                  qx4716_WARN_DAQ_STATUS,
                                  VI_ERROR_INV_SESSION,
                                  VI_ERROR_TMO,
                                  VI_ERROR_RSRC_NFOUND,
                                  VI_ERROR_INV_RSRC_NAME,
                                  ViStatus(0xBFFC0002UL),
                                  ViStatus(0xBFFC000AUL)};
        for (const ViStatus st : known) {
            // The buffer is cleared for each status, so that a text left from the one before
            // cannot satisfy the length check.
            memset(text, 0, sizeof text);
            QCOMPARE(qx4716_error_message(m_vi, st, text), VI_SUCCESS);
            QVERIFY2(strlen(text) > 5, qPrintable(QString::number(st, 16)));
        }
        // Unknown statuses: non-zero and the buffer as it was.
        memset(text, 'q', sizeof text);
        // A caller therefore has to look at the return value before it uses the buffer, which may
        // still hold old content.
        QVERIFY(qx4716_error_message(m_vi, 1, text) != VI_SUCCESS);
        QCOMPARE(text[0], 'q');
        qxsim::setErrorText(1, QStringLiteral("Status one."));
        QCOMPARE(qx4716_error_message(m_vi, 1, text), VI_SUCCESS);
        QCOMPARE(QByteArray(text), QByteArray("Status one."));
    }

    void identity()
    {
        ViUInt32 serial = 0;
        // The call writes two characters, so the filler shows that the other two are left alone.
        // The array must be read with an explicit length, as it holds no terminator.
        char subtype[4] = {'x', 'x', 'x', 'x'};
        QCOMPARE(qx4716_readSerialNo(m_vi, &serial, subtype), VI_SUCCESS);
        QCOMPARE(serial, ViUInt32(0x47160001));
        QCOMPARE(QByteArray(subtype, 4), QByteArray("AAxx")); // two letters, no terminator
        char driver[qx4716_REVISION_BUFLEN] = {}, instrument[qx4716_REVISION_BUFLEN] = {};
        QCOMPARE(qx4716_revision_query(m_vi, driver, instrument), VI_SUCCESS);
        QVERIFY(strlen(driver) > 0);
        QCOMPARE(QByteArray(instrument), QByteArray("1.0.3.0"));
        // Without a session only the driver revision is known.
        memset(driver, 0, sizeof driver);
        QCOMPARE(qx4716_revision_query(VI_NULL, driver, nullptr), VI_SUCCESS);
        QVERIFY(strlen(driver) > 0);
        // The instrument revision comes from the card, so without a session it is an error, while
        // the driver's own revision above is not.
        QVERIFY(qx4716_revision_query(VI_NULL, nullptr, instrument) < 0);
        // Full size: the whole 256 bytes are written.
        qxsim::setTextOutputs(true, false);
        // The extra byte is a guard: the 256 bytes contain no terminator and the 'z' behind them
        // must survive. Treating the result as a plain C string would read past the buffer.
        char big[qx4716_REVISION_BUFLEN + 1];
        big[qx4716_REVISION_BUFLEN] = 'z';
        QCOMPARE(qx4716_revision_query(m_vi, nullptr, big), VI_SUCCESS);
        QVERIFY(!memchr(big, 0, qx4716_REVISION_BUFLEN));
        QCOMPARE(big[qx4716_REVISION_BUFLEN], 'z');
    }

    // The driver session is a VISA session too: the panel's header reads it.
    void sessionAnswersVisaAttributes()
    {
        ViInt16 slot = 0;
        QCOMPARE(viGetAttribute(m_vi, VI_ATTR_SLOT, &slot), VI_SUCCESS);
        QCOMPARE(slot, ViInt16(3));
        ViSession lan = 0;
        QCOMPARE(
            qx4716_initCard("TCPIP0::carrier-lan.example::inst0::INSTR", 1, VI_TRUE, VI_TRUE, &lan),
            VI_SUCCESS);
        // Slot is refused for the LAN session, so a caller has to check the status; the variable
        // still holds the 3 read from the first session.
        QVERIFY(viGetAttribute(lan, VI_ATTR_SLOT, &slot) < 0);
        char name[VI_FIND_BUFLEN] = {};
        QCOMPARE(viGetAttribute(lan, VI_ATTR_TCPIP_DEVICE_NAME, name), VI_SUCCESS);
        QCOMPARE(QByteArray(name), QByteArray("inst0"));
        QCOMPARE(viGetAttribute(lan, VI_ATTR_TCPIP_HOSTNAME, name), VI_SUCCESS);
        QCOMPARE(QByteArray(name), QByteArray("carrier-lan.example"));
        QVERIFY(viClose(lan) < 0); // the driver's session is closed by the driver
        QCOMPARE(qx4716_close(lan), VI_SUCCESS);
    }

    void settingsRoundTrip()
    {
        // The setters run before the first getter, so a setter that disturbs another setting is
        // noticed. The values differ from the known defaults, for example 4, 1, 2, 1 against 1, 0,
        // 0, 0, so a setter that does nothing would fail.
        QCOMPARE(qx4716_setTICNTconf(m_vi, 8, 4, 1, 2, 1), VI_SUCCESS);
        QCOMPARE(qx4716_setLimitCnt(m_vi, 8, 256), VI_SUCCESS);
        QCOMPARE(qx4716_setTrigInSource(m_vi, 8, 2), VI_SUCCESS);
        QCOMPARE(qx4716_setCClkSource(m_vi, 2), VI_SUCCESS);
        QCOMPARE(qx4716_setFEconf(m_vi, 2, 1), VI_SUCCESS);
        QCOMPARE(qx4716_setCOMTrig(m_vi, 3), VI_SUCCESS);
        QCOMPARE(qx4716_setIGATE(m_vi, 1717.98, 13), VI_SUCCESS);
        QCOMPARE(qx4716_setTimeBase(m_vi, 6), VI_SUCCESS);
        QCOMPARE(qx4716_setAcquisitionAttribute(m_vi, qx4716_DAQ_ATTR_USE_LP, 0), VI_SUCCESS);
        ViInt16 e = 0, c = 0, s = 0, p = 0, v = 0, w = 0;
        QCOMPARE(qx4716_getTICNTconf(m_vi, 8, &e, &c, &s, &p), VI_SUCCESS);
        QCOMPARE(QList<int>({e, c, s, p}), QList<int>({4, 1, 2, 1}));
        QCOMPARE(qx4716_getTICNTconf(m_vi, 7, &e, &c, &s, &p), VI_SUCCESS);
        QCOMPARE(QList<int>({e, c, s, p}), QList<int>({1, 0, 0, 0})); // other channels keep theirs
        QCOMPARE(qx4716_getLimitCnt(m_vi, 8, &v), VI_SUCCESS);
        QCOMPARE(v, ViInt16(256));
        QCOMPARE(qx4716_getTrigInSource(m_vi, 8, &v), VI_SUCCESS);
        QCOMPARE(v, ViInt16(2));
        QCOMPARE(qx4716_getCClkSource(m_vi, &v), VI_SUCCESS);
        QCOMPARE(v, ViInt16(2));
        QCOMPARE(qx4716_getFEconf(m_vi, &v, &w), VI_SUCCESS);
        QCOMPARE(QList<int>({v, w}), QList<int>({2, 1}));
        QCOMPARE(qx4716_getCOMTrig(m_vi, &v, nullptr), VI_SUCCESS);
        QCOMPARE(v, ViInt16(3));
        double length = 0;
        QCOMPARE(qx4716_getIGATE(m_vi, &length, &v), VI_SUCCESS);
        QCOMPARE(length, 1717.98);
        QCOMPARE(v, ViInt16(13));
        QCOMPARE(qx4716_getTimeBase(m_vi, &v), VI_SUCCESS);
        QCOMPARE(v, ViInt16(6));
        // Starting at 1 makes the check for 0 meaningful, as a getter that writes nothing would
        // leave the 1 in place.
        ViInt32 lp = 1;
        QCOMPARE(qx4716_getAcquisitionAttribute(m_vi, qx4716_DAQ_ATTR_USE_LP, &lp), VI_SUCCESS);
        QCOMPARE(lp, 0);
        // Per session: another session on the same card starts from the defaults.
        ViSession other = 0;
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 1, VI_TRUE, VI_TRUE, &other), VI_SUCCESS);
        QCOMPARE(qx4716_getTimeBase(other, &v), VI_SUCCESS);
        QCOMPARE(v, ViInt16(1));
        qx4716_close(other);
    }

    void blockReadOnlyWhereAvailable()
    {
        ViInt32 lp = 0;
        QCOMPARE(qx4716_getAcquisitionAttribute(m_vi, qx4716_DAQ_ATTR_USE_LP, &lp), VI_SUCCESS);
        QCOMPARE(lp, 1);
        QVERIFY(qx4716_getAcquisitionAttribute(m_vi, 99, &lp) < 0);
        ViSession noLp = 0;
        // The card at position 3 lacks this attribute, so both reading and writing it are errors
        // there. A caller cannot assume that what works on one card works on another.
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 3, VI_TRUE, VI_TRUE, &noLp), VI_SUCCESS);
        QVERIFY(qx4716_getAcquisitionAttribute(noLp, qx4716_DAQ_ATTR_USE_LP, &lp) < 0);
        QVERIFY(qx4716_setAcquisitionAttribute(noLp, qx4716_DAQ_ATTR_USE_LP, 1) < 0);
        qx4716_close(noLp);
    }

    void rangesAreChecked_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        // A range gives four rows: both ends, which are accepted, and the values one below and one
        // above, which are not. For "limit" these are 1, 256, 0 and 257. A new entry also needs a
        // call of the same name in rangesAreChecked().
        const struct
        {
            const char *call;
            int lo, hi;
        } ranges[] = {{"edge", 0, 4},     {"countMode", 0, 1}, {"startMode", 0, 2},
                      {"stopMode", 0, 1}, {"limit", 1, 256},   {"pcnt", 0, 1},
                      {"trigIn", 0, 2},   {"coupling", 0, 1},  {"termination", 0, 1},
                      {"clock", 0, 2},    {"feOutput", 0, 2},  {"feTermination", 0, 1},
                      {"comTrig", 0, 3},  {"timeBase", 1, 6},  {"channel", 1, 8},
                      {"fifo", 1, 65536}, {"lp", 0, 1}};
        for (const auto &r : ranges) {
            QTest::addRow("%s %d", r.call, r.lo) << r.call << r.lo << true;
            QTest::addRow("%s %d", r.call, r.hi) << r.call << r.hi << true;
            QTest::addRow("%s %d", r.call, r.lo - 1) << r.call << r.lo - 1 << false;
            QTest::addRow("%s %d", r.call, r.hi + 1) << r.call << r.hi + 1 << false;
        }
        // The valid gate modes leave gaps, so a lowest and a highest value cannot describe them.
        // The refused ones lie next to or between the valid ones.
        for (int mode : {0, 2, 3, 4, 12, 13})
            QTest::addRow("gate mode %d", mode) << "gateMode" << mode << true;
        for (int mode : {1, 5, 11, 14})
            QTest::addRow("gate mode %d", mode) << "gateMode" << mode << false;
    }
    void rangesAreChecked()
    {
        QFETCH(QString, call);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        // Most calls take 16 bits, but the FIFO threshold goes up to 65536, which would become 0
        // in a ViInt16. That entry therefore passes the full value.
        const ViInt16 v = ViInt16(value);
        const ViSession vi = m_vi;
        // In each call the arguments not under test are valid, so a refusal can be put down to the
        // one value. The "channel" entry, for instance, uses the lowest permitted limit of 1. The
        // lambdas refer to locals and are used within this function.
        const QHash<QString, std::function<ViStatus()>> calls = {
            {"edge", [&] { return qx4716_setTICNTconf(vi, 1, v, 0, 0, 0); }},
            {"countMode", [&] { return qx4716_setTICNTconf(vi, 1, 1, v, 0, 0); }},
            {"startMode", [&] { return qx4716_setTICNTconf(vi, 1, 1, 0, v, 0); }},
            {"stopMode", [&] { return qx4716_setTICNTconf(vi, 1, 1, 0, 0, v); }},
            {"limit", [&] { return qx4716_setLimitCnt(vi, 1, v); }},
            {"pcnt", [&] { return qx4716_setPCNTconf(vi, 1, v); }},
            {"trigIn", [&] { return qx4716_setTrigInSource(vi, 1, v); }},
            {"coupling", [&] { return qx4716_configureChannel(vi, 1, v, 0, 0.0); }},
            {"termination", [&] { return qx4716_configureChannel(vi, 1, 0, v, 0.0); }},
            {"clock", [&] { return qx4716_setCClkSource(vi, v); }},
            {"feOutput", [&] { return qx4716_setFEconf(vi, v, 0); }},
            {"feTermination", [&] { return qx4716_setFEconf(vi, 0, v); }},
            {"comTrig", [&] { return qx4716_setCOMTrig(vi, v); }},
            {"timeBase", [&] { return qx4716_setTimeBase(vi, v); }},
            {"channel", [&] { return qx4716_setLimitCnt(vi, v, 1); }},
            {"fifo", [&] { return qx4716_setFIFOthreshold(vi, value); }},
            {"lp",
             [&] { return qx4716_setAcquisitionAttribute(vi, qx4716_DAQ_ATTR_USE_LP, value); }},
            {"gateMode", [&] { return qx4716_setIGATE(vi, 1.0, v); }},
        };
        // The name must be in the table: value() would otherwise return an empty function, and
        // calling that throws std::bad_function_call.
        const ViStatus st = calls.value(call)();
        QCOMPARE(st == VI_SUCCESS, accepted);
        QCOMPARE(st < 0, !accepted);
        char text[qx4716_ERRMSG_BUFLEN] = {};
        QCOMPARE(qx4716_error_message(vi, st, text), VI_SUCCESS);
    }

    void realRangesAreChecked_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("gateLength");
        QTest::addColumn<bool>("accepted");
        // The threshold range is not symmetric: -5.0 is accepted, but at the top 4.99 is accepted
        // and 5.0 refused.
        QTest::newRow("lowest values") << -5.0 << 0.0000004 << true;
        QTest::newRow("highest values") << 4.99 << 1717.98 << true;
        QTest::newRow("threshold too low") << -5.01 << 1.0 << false;
        QTest::newRow("threshold too high") << 5.0 << 1.0 << false;
        QTest::newRow("gate of zero, the dialog's smallest") << 0.0 << 0.0 << true;
        QTest::newRow("negative gate") << 0.0 << -0.001 << false;
        QTest::newRow("gate too long") << 0.0 << 1718.0 << false;
    }
    void realRangesAreChecked()
    {
        QFETCH(double, threshold);
        QFETCH(double, gateLength);
        QFETCH(bool, accepted);
        // If the threshold is refused the gate call is not made. That loses nothing, since a
        // refused row has one bad value and the other one is valid.
        const bool ok = qx4716_configureChannel(m_vi, 2, 0, 1, threshold) == VI_SUCCESS &&
                        qx4716_setIGATE(m_vi, gateLength, 4) == VI_SUCCESS;
        QCOMPARE(ok, accepted);
    }

    void closedSessionIsRefused()
    {
        ViSession vi = 0;
        // The test opens and closes a session of its own, so that m_vi stays valid for cleanup(),
        // which closes it.
        QCOMPARE(qx4716_initCard("VXI0::3::INSTR", 3, VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
        QCOMPARE(qx4716_close(vi), VI_SUCCESS);
        ViInt16 v = 0;
        // The exact status is compared here, not just its sign, for a getter and for a call that
        // would start a run.
        QCOMPARE(qx4716_getTimeBase(vi, &v), VI_ERROR_INV_SESSION);
        QCOMPARE(qx4716_startDAQ(vi, 0), VI_ERROR_INV_SESSION);
    }
};

// This main creates a QCoreApplication and needs no display. The .moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_simulator_driver)
#include "tst_simulator_driver.moc"
