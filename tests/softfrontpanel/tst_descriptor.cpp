// The counter card's descriptor against the simulated driver: the supported model codes, the
// driver texts (empty when the driver has none), and what initRemember keeps for reinit.
#include <QTest>

#include <cstring>

#include "qx4716.h"
#include "qx4716_fc.h"
#include "qxsim_control.h"

namespace {

// A descriptor followed by guard words, so that writing past its card numbers shows.
struct GuardedDescriptor
{
    // Members are laid out in declaration order, so guard has to stay directly behind fc to catch
    // what runs over its end.
    qx4716_fc fc;
    // The 300 count row exceeds the 256 card numbers by 44 entries, which fits in these 64 words.
    ViUInt16 guard[64];

    // The tests write card numbers of at most 32767 (0x7FFF), so no stray card number can equal
    // 0xBEEF and hide an overrun.
    GuardedDescriptor() { std::fill(std::begin(guard), std::end(guard), 0xBEEF); }
    bool guardIntact() const
    {
        return std::all_of(std::begin(guard), std::end(guard),
                           [](ViUInt16 g) { return g == 0xBEEF; });
    }
};

// Builds the journal line expected for one qx4716_initCard call, so a test can compare the
// arguments and their order as one string. The flags appear as 0 and 1, the session output as "&".
QString initCardText(const QString &descriptor, int number, int idQuery, int reset)
{
    return QStringLiteral("qx4716_initCard(\"%1\", %2, %3, %4, &)")
        .arg(descriptor)
        .arg(number)
        .arg(idQuery)
        .arg(reset);
}

// Every call of `function` fails and fills its outputs with the poison pattern.
void failWithPoisonedOutputs(const QString &function)
{
    qxsim::Fault fault;
    fault.function = function;
    fault.status = VI_ERROR_SYSTEM_ERROR;
    // With garbage in the text buffer, only a check of the returned status can lead to an empty
    // result.
    fault.out = qxsim::OutValues::Poison;
    qxsim::addFault(fault);
}

} // namespace

// Qt Test runs each private slot as a test, except init() and the _data functions. A test with a
// _data twin runs once for each row.
class tst_descriptor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void isSupported_data();
    void isSupported();
    void fixedTexts();
    void driverRevision();
    void driverRevisionFailed();
    void errorMessage();
    void errorMessageUnknown();
    void initPassesThrough();
    void reinitUsesKeptResource();
    void initRememberKeeps2047Characters();
    void initRememberClampsCount_data();
    void initRememberClampsCount();
};

void tst_descriptor::init()
{
    // Tests leave faults behind and compare complete call lists, so each test function and each
    // data row has to start from a fresh simulator.
    qxsim::reset();
}

void tst_descriptor::isSupported_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("supported");
    QTest::newRow("the counter card") << 0x4716 << true;
    QTest::newRow("empty position") << 0 << false;
    QTest::newRow("neighbouring model") << 0x4717 << false;
    // 0x5716 differs from 0x4716 in a single high bit, so a comparison of the low byte alone would
    // accept it.
    QTest::newRow("same low byte") << 0x5716 << false;
    QTest::newRow("all bits set") << 0xFFFF << false;
}

void tst_descriptor::isSupported()
{
    QFETCH(int, code);
    QFETCH(bool, supported);
    const qx4716_fc fc;
    // The column is int, but all the codes fit in 16 bits, so the cast loses nothing.
    QCOMPARE(fc.isSupported(ViUInt16(code)), supported);
}

void tst_descriptor::fixedTexts()
{
    qx4716_fc fc;
    QCOMPARE(fc.modelCode, 0x4716);
    QCOMPARE(fc.getDescription(), QStringLiteral("8-Channel Counter/Timer/Frequency Meter\n"
                                                 "Function Card"));
    QCOMPARE(fc.getVersion(), QStringLiteral("4.3.2.10376"));
    const QString copyright = fc.getCopyright();
    QVERIFY(copyright.contains(QChar(0x00A9))); // the copyright sign, not its UTF-8 bytes
    // In UTF-8 the sign is the bytes C2 A9. Read as Latin-1 they give U+00C2 followed by U+00A9,
    // so the check above would still pass and only this one notices.
    QVERIFY(!copyright.contains(QChar(0x00C2)));
    QVERIFY(!copyright.contains(QLatin1Char('\n')));
    QVERIFY(copyright.contains(QStringLiteral("Quarnel")));
}

void tst_descriptor::driverRevision()
{
    qx4716_fc fc;
    QVERIFY(!fc.getDriverRevision().isEmpty());
    const QStringList calls = qxsim::journalTexts(QStringLiteral("qx4716_revision_query"));
    QCOMPARE(calls, QStringList{QStringLiteral("qx4716_revision_query(&, null)")});
    QCOMPARE(qxsim::journal().last().args.value(0).toUInt(), 0u); // no session

    // A text filling the whole buffer without a terminator is cut at the buffer's end.
    qxsim::setTextOutputs(true, false);
    // One place of the buffer goes to the terminator, which leaves one character less than its
    // length.
    QCOMPARE(fc.getDriverRevision().size(), qx4716_REVISION_BUFLEN - 1);
}

void tst_descriptor::driverRevisionFailed()
{
    qx4716_fc fc;
    failWithPoisonedOutputs(QStringLiteral("qx4716_revision_query"));
    QCOMPARE(fc.getDriverRevision(), QString());
}

void tst_descriptor::errorMessage()
{
    qx4716_fc fc;
    // The top bit is set, so the value is negative as a signed ViStatus, as VISA error codes are.
    const ViStatus status = ViStatus(0xBFFC0123);
    // Driver texts are Latin-1: the bytes of "Zähler" must come back as the same letters.
    qxsim::setErrorText(status, QStringLiteral("Zähler 3: Überlauf"));
    QCOMPARE(fc.getErrorMessage(status), QStringLiteral("Zähler 3: Überlauf"));
    QCOMPARE(qxsim::journal().last().args.value(0).toUInt(), 0u); // no session
}

void tst_descriptor::errorMessageUnknown()
{
    qx4716_fc fc;
    // No text was set for this code. Below, the text query itself fails, and both cases must give
    // an empty string.
    QCOMPARE(fc.getErrorMessage(ViStatus(0xBFFC0FFE)), QString());

    failWithPoisonedOutputs(QStringLiteral("qx4716_error_message"));
    QCOMPARE(fc.getErrorMessage(VI_ERROR_TMO), QString());
}

void tst_descriptor::initPassesThrough()
{
    qx4716_fc fc;
    const ViUInt16 numbers[] = {5, 6};
    ViSession vi = 0;
    qxsim::failCall(QStringLiteral("qx4716_initCard"), VI_ERROR_RSRC_BUSY, 1);
    // The two flags differ so that swapping them would show in the journal, and of the two card
    // numbers only the first, 5, reaches the driver.
    QCOMPARE(fc.init("VXI0::3::INSTR", numbers, VI_FALSE, VI_TRUE, &vi), VI_ERROR_RSRC_BUSY);
    QCOMPARE(qxsim::journalTexts(QStringLiteral("qx4716_initCard")),
             QStringList{initCardText(QStringLiteral("VXI0::3::INSTR"), 5, 0, 1)});

    qxsim::failCall(QStringLiteral("qx4716_close"), VI_ERROR_INV_SESSION, 1);
    QCOMPARE(fc.close(77), VI_ERROR_INV_SESSION);
    QCOMPARE(qxsim::journalTexts(QStringLiteral("qx4716_close")).size(), 1);
    QCOMPARE(qxsim::journal().last().args.value(0).toUInt(), 77u);
}

void tst_descriptor::reinitUsesKeptResource()
{
    qx4716_fc fc;
    const ViUInt16 numbers[] = {3, 4};
    ViSession vi = 0;
    fc.initRemember("VXI0::1::INSTR", numbers, 2, VI_FALSE, VI_FALSE, &vi);
    // The first open asked for neither ID query nor reset, yet reinit asks for both, with the kept
    // descriptor and the first kept number.
    fc.reinit(&vi);
    QCOMPARE(qxsim::journalTexts(QStringLiteral("qx4716_initCard")),
             (QStringList{initCardText(QStringLiteral("VXI0::1::INSTR"), 3, 0, 0),
                          initCardText(QStringLiteral("VXI0::1::INSTR"), 3, 1, 1)}));
}

void tst_descriptor::initRememberKeeps2047Characters()
{
    qx4716_fc fc;
    const QByteArray longName(3000, 'A');
    const ViUInt16 numbers[] = {2};
    ViSession vi = 0;
    fc.initRemember(longName.constData(), numbers, 1, VI_TRUE, VI_TRUE, &vi);
    // strlen stops at the first zero byte, so this also proves that the cut name is terminated.
    QCOMPARE(std::strlen(fc.resourceName), size_t(2047));
    fc.reinit(&vi);
    // The open itself uses the caller's descriptor; reinit the kept part of it.
    QCOMPARE(qxsim::journalTexts(QStringLiteral("qx4716_initCard")),
             (QStringList{initCardText(QString::fromLatin1(longName), 2, 1, 1),
                          initCardText(QString(2047, QLatin1Char('A')), 2, 1, 1)}));

    // A shorter descriptor afterwards replaces the kept one completely.
    fc.initRemember("TCPIP0::10.0.0.7::INSTR", numbers, 1, VI_TRUE, VI_TRUE, &vi);
    // The comparison reads up to the first zero byte. Without a new terminator after these 23
    // characters, the earlier A's would follow them.
    QCOMPARE(QByteArray(fc.resourceName), QByteArray("TCPIP0::10.0.0.7::INSTR"));
}

void tst_descriptor::initRememberClampsCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kept");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("all 256") << 256 << 256;
    QTest::newRow("more than 256 clamped") << 300 << 256;
    QTest::newRow("most a 16-bit count can say") << 32767 << 256;
    // Taken as unsigned, -1 would be a huge count, so it has to be clamped from below as well.
    QTest::newRow("negative clamped to none") << -1 << 0;
}

void tst_descriptor::initRememberClampsCount()
{
    QFETCH(int, count);
    QFETCH(int, kept);
    // At least one element keeps data() usable for the counts 0 and -1, and a negative count never
    // becomes a vector size.
    std::vector<ViUInt16> numbers(std::max(count, 1));
    for (size_t i = 0; i < numbers.size(); ++i) {
        // Numbering from 1 keeps each passed number distinct from the 0 expected in unused places.
        numbers[i] = ViUInt16(i + 1);
    }
    auto guarded = std::make_unique<GuardedDescriptor>();
    ViSession vi = 0;
    guarded->fc.initRemember("VXI0::1::INSTR", numbers.data(), ViInt16(count), VI_TRUE, VI_TRUE,
                             &vi);
    QVERIFY(guarded->guardIntact());
    for (int i = 0; i < qx4716_fc::maxCards; ++i) {
        // With count 1 the array must read 1, 0, 0 and so on. With 300 its last entry is 256.
        QCOMPARE(guarded->fc.fcNumbers[i], ViUInt16(i < kept ? i + 1 : 0));
    }
}

// The descriptor needs no widgets, so a main without a GUI application is enough. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_descriptor)
#include "tst_descriptor.moc"
