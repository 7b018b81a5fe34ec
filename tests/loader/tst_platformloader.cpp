// The program started against a driver library that lacks one of the functions it calls: the
// loader refuses it before main() runs, with its own message, so no window appears and no
// platform call is made; against the complete library the same start gets as far as the program.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_platformloader : public QObject
{
    Q_OBJECT

private slots:
    void driverOfAnotherVersionIsRefusedAtStart_data();
    void driverOfAnotherVersionIsRefusedAtStart();
};

void tst_platformloader::driverOfAnotherVersionIsRefusedAtStart_data()
{
    QTest::addColumn<QString>("driverDir");
    QTest::addColumn<bool>("refused");
    QTest::newRow("driver without qx4716_softTrigger: refused by the loader")
        << SFP_SHORT_DRIVER_DIR << true;
    QTest::newRow("complete driver: the program runs") << SFP_DRIVER_DIR << false;
}

void tst_platformloader::driverOfAnotherVersionIsRefusedAtStart()
{
    QFETCH(QString, driverDir);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("journal.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Searched before the program's own run path.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), driverDir);
    env.insert(QStringLiteral("QX_SIM_JOURNAL"), journal);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ALLUSERSPROFILE"), dir.path());
    QProcess program;
    program.setProcessEnvironment(env);
    // --version would be quicker, but nothing of the program may run: the first question box
    // waits, so a start that gets past the loader is told apart by still running.
    program.start(QStringLiteral(SFP_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(refused ? 30000 : 3000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QByteArray errors = program.readAllStandardError();
    if (!refused) {
        QVERIFY2(!ended, errors.constData());
        return;
    }
    QVERIFY2(ended, "the program started and waits for the user");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 127);
    QVERIFY2(errors.contains("symbol lookup error") &&
                 errors.contains("undefined symbol: qx4716_softTrigger"),
             errors.constData());
    // Not one platform call was made.
    QVERIFY(!QFileInfo::exists(journal));
}

QTEST_GUILESS_MAIN(tst_platformloader)
#include "tst_platformloader.moc"
