// The simulated carrier library: the records laid out byte by byte as the 64-bit library lays
// them out, register reads, resources that are no carrier, and release of what open took.
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "qx2150.h"
#include "qxsim_control.h"

namespace {

// The first carrier has six positions: a card, four modules given by code alone or with a register
// value, and a null for an empty place. The second has its operation table switched off, and the
// serial port has no carrier at all.
const char kSystem[] = R"({
  "resources": [
    { "descriptor": "VXI0::3::INSTR", "slot": 3, "carrier": { "code": 2753, "positions": [
        { "card": {} }, { "code": "0xA0D8" }, null, { "code": "0x6224", "register": "0x4142" },
        { "code": "0x9398" }, { "code": "0x6216", "register": "0x0043" } ] } },
    { "descriptor": "VXI0::4::INSTR", "carrier": { "code": 2170, "operationTable1": false,
        "positions": [ { "code": "0x6224", "register": "0x4142" } ] } },
    { "descriptor": "ASRL1::INSTR" }
  ]
})";

// Copying the bytes instead of casting the pointer keeps the read valid for offsets that are not
// aligned for T and for memory declared as another type.
template <class T> T at(const void *base, size_t offset)
{
    T v;
    memcpy(&v, static_cast<const char *>(base) + offset, sizeof v);
    return v;
}

} // namespace

class tst_simulator_carrier : public QObject
{
    Q_OBJECT

    ViSession m_rm = 0;

    ViSession open(const char *name)
    {
        ViSession vi = 0;
        // QCOMPARE ends with a plain return and cannot be used in a function that returns a value,
        // so a failed open ends the whole program through qFatal.
        if (viOpen(m_rm, name, VI_NULL, 0, &vi) != VI_SUCCESS)
            qFatal("cannot open %s", name);
        return vi;
    }
    CarrierContext context() const
    {
        CarrierContext c;
        // The zeros matter: openCarrier refuses a context whose reserved field is set, and a null
        // handle is how the tests recognise a refused open.
        memset(&c, 0, sizeof c);
        c.rmSession = m_rm;
        return c;
    }

private slots:
    void init()
    {
        qxsim::reset();
        QVERIFY(qxsim::loadSystem(kSystem));
        QCOMPARE(viOpenDefaultRM(&m_rm), VI_SUCCESS);
    }
    void cleanup()
    {
        viClose(m_rm);
        // The manager session is itself an open object, so it is closed before the count. The
        // count comes before reset(), so that it tells what the test left behind.
        QCOMPARE(qxsim::openObjectCount(), 0);
        qxsim::reset();
    }

    // Read through raw offsets, not through the declared structs, so that the layout itself is
    // what is checked.
    void recordsByByteOffsets()
    {
        const ViSession vi = open("VXI0::3::INSTR");
        CarrierContext ctx = context();
        QCOMPARE(qx2150_openCarrier(vi, &ctx), VI_SUCCESS);
        const void *handle = at<const void *>(&ctx, 0);
        QVERIFY(handle);
        const void *info = at<const void *>(handle, 0);
        QCOMPARE(at<ViInt32>(info, 256), 6);
        // Entry 0 is the carrier's own code and entry i the module at position i, two bytes apiece
        // from offset 260. Position 3 is empty, so a 0 is expected at 260 + 2 * 3 = 266.
        const ViUInt16 expected[] = {2753, 0x4716, 0xA0D8, 0, 0x6224, 0x9398, 0x6216};
        for (int i = 0; i <= 6; ++i)
            QCOMPARE(at<ViUInt16>(info, 260 + 2 * size_t(i)), expected[i]);
        const auto getInterface = at<qx2150_getInterface_t>(handle, 64);
        void *table = getInterface(ctx.handle, 1, 1);
        QVERIFY(table);
        QVERIFY(!getInterface(ctx.handle, 2, 1));
        QVERIFY(!getInterface(ctx.handle, 1, 2));
        const auto readFcReg16 = at<qx2150_readFcReg16_t>(table, 32);
        // Exactly two bytes are written.
        unsigned char raw[4];
        // The 0xEE pattern reveals a write that is too wide: the first two bytes become the
        // register value and raw[2] must keep the pattern.
        memset(raw, 0xEE, sizeof raw);
        QCOMPARE(readFcReg16(ctx.handle, 4, 0xFC, reinterpret_cast<ViUInt16 *>(raw)), VI_SUCCESS);
        QCOMPARE(at<ViUInt16>(raw, 0), ViUInt16(0x4142));
        QCOMPARE(raw[2], 0xEE);
        ViUInt16 v = 0;
        QCOMPARE(readFcReg16(ctx.handle, 6, 0xFC, &v), VI_SUCCESS);
        QCOMPARE(v, ViUInt16(0x0043));
        QVERIFY(readFcReg16(ctx.handle, 7, 0xFC, &v) < 0);
        QCOMPARE(qx2150_closeCarrier(&ctx), VI_SUCCESS);
        QVERIFY(!ctx.handle);
        viClose(vi);
        // The journal holds the calls in order, including the refused ones, with pointers written
        // as & and numbers in decimal, so 0xFC appears as 252.
        QCOMPARE(qxsim::journalTexts("qx2150"),
                 QStringList({QStringLiteral("qx2150_openCarrier(%1, &)").arg(vi),
                              "qx2150_getInterface(&, 1, 1)", "qx2150_getInterface(&, 2, 1)",
                              "qx2150_getInterface(&, 1, 2)", "qx2150_readFcReg16(&, 4, 252, &)",
                              "qx2150_readFcReg16(&, 6, 252, &)",
                              "qx2150_readFcReg16(&, 7, 252, &)", "qx2150_closeCarrier(&)"}));
    }

    void carrierWithoutOperationTable()
    {
        const ViSession vi = open("VXI0::4::INSTR");
        CarrierContext ctx = context();
        QCOMPARE(qx2150_openCarrier(vi, &ctx), VI_SUCCESS);
        QCOMPARE(qx2150_modelCode(ctx.handle->info, 0), ViUInt16(2170));
        // Opening such a carrier succeeds and its codes can be read, so a caller has to test the
        // table for null before using it.
        QVERIFY(!ctx.handle->getInterface(ctx.handle, 1, 1));
        qx2150_closeCarrier(&ctx);
        viClose(vi);
    }

    void refusedOpens_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<int>("breakContext"); // 0 none, 1 manager, 2 reserved field
        QTest::newRow("serial port is no carrier") << QByteArray("ASRL1::INSTR") << 0;
        QTest::newRow("context without the manager") << QByteArray("VXI0::3::INSTR") << 1;
        QTest::newRow("reserved field not zero") << QByteArray("VXI0::3::INSTR") << 2;
    }
    void refusedOpens()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(int, breakContext);
        const ViSession vi = open(descriptor.constData());
        CarrierContext ctx = context();
        // vi is a valid open session but not a manager session, so a check that merely looks for a
        // non-zero value would not be enough.
        if (breakContext == 1)
            ctx.rmSession = vi;
        if (breakContext == 2)
            ctx.reserved1 = 1;
        const ViStatus st = qx2150_openCarrier(vi, &ctx);
        QVERIFY(st < 0);
        QVERIFY(!ctx.handle);
        char text[QX2150_ERRMSG_BUFLEN] = {};
        QCOMPARE(qx2150_errorMessage(st, text), VI_SUCCESS);
        QVERIFY(strlen(text) > 10);
        viClose(vi);
        QCOMPARE(qx2150_openCarrier(vi, &ctx) < 0, true); // closed session
    }

    void closeIsOnceOnly()
    {
        const ViSession vi = open("VXI0::3::INSTR");
        CarrierContext ctx = context();
        QCOMPARE(qx2150_openCarrier(vi, &ctx), VI_SUCCESS);
        // The three objects are the manager, the session and the carrier. Closing clears the
        // handle in ctx, so the copy keeps the old one, and the second close through it has to be
        // refused.
        QCOMPARE(qxsim::openObjectCount(), 3);
        CarrierContext copy = ctx;
        QCOMPARE(qx2150_closeCarrier(&ctx), VI_SUCCESS);
        QVERIFY(qx2150_closeCarrier(&copy) < 0);
        viClose(vi);
    }

    // 128 worker threads each open the carrier on its own session and context, as the search
    // does, sharing only the manager session.
    void manyThreadsOpenCarriers()
    {
        // The threads report through this counter, and the comparison is made on the test thread
        // after the joins. A thread adds 1 if its 20 rounds succeed.
        std::atomic<int> good{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 128; ++i) {
            threads.emplace_back([&] {
                bool ok = true;
                for (int k = 0; k < 20 && ok; ++k) {
                    ViSession vi = 0;
                    ok = viOpen(m_rm, "VXI0::3::INSTR", VI_NULL, 0, &vi) == VI_SUCCESS;
                    CarrierContext ctx = context();
                    ok = ok && qx2150_openCarrier(vi, &ctx) == VI_SUCCESS;
                    ok = ok && ctx.handle->info->fcCount == 6 &&
                         qx2150_modelCode(ctx.handle->info, 4) == 0x6224;
                    // Once ok is false the remaining steps of the round are skipped, which keeps a
                    // handle that was not opened from being dereferenced here and below.
                    auto *table =
                        ok ? static_cast<CarrierOps1 *>(ctx.handle->getInterface(ctx.handle, 1, 1))
                           : nullptr;
                    ViUInt16 v = 0;
                    ok = ok && table && table->readFcReg16(ctx.handle, 4, 0xFC, &v) == 0 &&
                         v == 0x4142;
                    ok = ok && qx2150_closeCarrier(&ctx) == VI_SUCCESS && viClose(vi) == 0;
                }
                good += ok ? 1 : 0;
            });
        }
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(good.load(), 128);
    }

    void revisionAndTexts()
    {
        char revision[QX2150_REVISION_BUFLEN + 4];
        memset(revision, 'x', sizeof revision);
        QCOMPARE(qx2150_getRevision(revision), VI_SUCCESS);
        QVERIFY(strlen(revision) > 0 && strlen(revision) < QX2150_REVISION_BUFLEN);
        // In this mode the text fills the whole buffer without a terminator, so a caller has to
        // bound its reading. The four extra bytes hold 'x' to show that nothing is written past
        // the official length.
        qxsim::setTextOutputs(true, false);
        QCOMPARE(qx2150_getRevision(revision), VI_SUCCESS);
        QVERIFY(!memchr(revision, 0, QX2150_REVISION_BUFLEN));
        QCOMPARE(revision[QX2150_REVISION_BUFLEN], 'x');
        qxsim::setTextOutputs(false, true);
        char text[QX2150_ERRMSG_BUFLEN] = {};
        QVERIFY(qx2150_errorMessage(0x12345, text) != VI_SUCCESS);
        QCOMPARE(text[0], '\0');
        QCOMPARE(qx2150_errorMessage(VI_ERROR_TMO, text), VI_SUCCESS);
        QVERIFY(QByteArray(text).contains("Timeout"));
    }
};

QTEST_GUILESS_MAIN(tst_simulator_carrier)
#include "tst_simulator_carrier.moc"
