// The message boxes, the driver-call check and the end-of-process seam of the common library.
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "boxsteps.h"
#include "drivertext.h"
#include "qx2150fp_app.h"
#include "qx4716.h"
#include "qxsim_control.h"

namespace {

// The step keeps a copy of the pointer, so the SeenBox must outlive the answerer that runs it.
// Only the title and the seen flag are recorded; the other fields keep their initial values.
ModalAnswerer::Step pressKey(SeenBox *seen, Qt::Key key)
{
    return [=](QWidget *w) {
        seen->title = w->windowTitle();
        seen->seen = true;
        QTest::keyClick(w, key);
    };
}

// Waits until the answerer has used all its steps (the box runs its own event loop meanwhile).
void settle(ModalAnswerer &answerer)
{
    // The macro keeps processing events while it waits, and it fails the test if steps are still
    // pending when its time runs out.
    QTRY_COMPARE(answerer.pending(), 0);
    QCoreApplication::processEvents();
}

// Makes one harmless driver call and checks whether the journal recorded it. This clears the
// journal and leaves the probe's own entry behind, so a test that counts calls must clear it again
// afterwards.
bool simulatorPresent()
{
    qxsim::clearJournal();
    ViChar text[qx4716_ERRMSG_BUFLEN] = {};
    qx4716_error_message(VI_NULL, -1, text);
    return !qxsim::journal().isEmpty();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row. The message
// calls block until their box is closed, so a test queues its answers first, then makes the call,
// then settles and compares.
class tst_messages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boxes_data();
    void boxes();
    void escapeInErrorBoxContinues();
    void enterInErrorBoxContinues_data();
    void enterInErrorBoxContinues();
    void boxParentIsTheActiveWindow();
    void checkDriverCallBranches_data();
    void checkDriverCallBranches();
    void successMakesNoDriverCall();
    void errorTextCallGoesToTheDriverWithNullSession();
    void noDriverTextCallGivesAnEmptyText();
    void driverCallMessage_data();
    void driverCallMessage();
    void fullSizeUnterminatedDriverText();
    void driverMarkupIsShownAsText_data();
    void driverMarkupIsShownAsText();
    void endProcessSeam();
    void yesEndsTheProcessWithStatusZero();
    void childAnswersYesWithTheDefaultEnd();

private:
    // Counts how often the handler installed by init() was asked to end the process.
    int m_endCalls = 0;
};

void tst_messages::init()
{
    // As the counter card's panel does when it is built.
    qx2150fp_setDriverTextCall(&qx4716_error_message);
    // The panel name is shared state that goes into every box title, so a name left over from
    // another test would change the expected titles.
    panelName.clear();
    m_endCalls = 0;
    qx2150fp_clearProcessEnding();
    // Replaces the real end of the process with a counter, so answering Yes lets the test carry on
    // and check the result.
    qx2150fp_setEndProcessHandler([this] { ++m_endCalls; });
    qxsim::reset();
}

void tst_messages::cleanup()
{
    // The handler captures this object, so it is taken out again after each test; an empty handler
    // brings back the default end.
    qx2150fp_setEndProcessHandler({});
    qx2150fp_clearProcessEnding();
    panelName.clear();
}

void tst_messages::boxes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("endCalls");

    // The button values are stored as plain ints because the columns are ints and Yes and No are
    // combined as flags.
    const int ok = QMessageBox::Ok;
    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    // The panel name is empty here, so the blank before it and the blank after it stand side by
    // side.
    QTest::newRow("info: two blanks before SFP, text unchanged")
        << "info" << QString() << ok << "Korvane  SFP Info message"
        << "a\nb" << int(QMessageBox::Information) << ok << 0;
    QTest::newRow("warning: one OK button")
        << "warning" << QString() << ok << "Korvane  SFP Warning message"
        << "a\nb" << int(QMessageBox::Warning) << ok << 0;
    // The question about exiting is added by the error box itself; the caller passes only "a\nb".
    QTest::newRow("error, No: the caller continues")
        << "error" << QString() << int(QMessageBox::No) << "Korvane  SFP Error message"
        << "a\nb\nDo you want to exit?" << int(QMessageBox::Critical) << yesNo << 0;
    QTest::newRow("error, Yes: the process ends")
        << "error" << QString() << int(QMessageBox::Yes) << "Korvane  SFP Error message"
        << "a\nb\nDo you want to exit?" << int(QMessageBox::Critical) << yesNo << 1;
    QTest::newRow("panel name stands between prefix and suffix")
        << "warning"
        << "X" << ok << "Korvane X SFP Warning message"
        << "a\nb" << int(QMessageBox::Warning) << ok << 0;
}

void tst_messages::boxes()
{
    QFETCH(QString, kind);
    QFETCH(QString, panel);
    QFETCH(int, answer);
    panelName = panel;

    SeenBox seen;
    ModalAnswerer answerer;
    // The answer is queued before the box opens, because the call below does not return until the
    // box is closed.
    answerer.then(recordAndClick(&seen, QMessageBox::StandardButton(answer)));
    const QString text = QStringLiteral("a\nb");
    if (kind == QLatin1String("info"))
        showInfoMessage(text);
    else if (kind == QLatin1String("warning"))
        showWarningMessage(text);
    else
        showErrorMessage(text);
    settle(answerer);

    QVERIFY(seen.seen);
    // A second box, or one with no step queued for it, would be counted here.
    QCOMPARE(answerer.unexpected(), 0);
    QTEST(seen.title, "title");
    QTEST(seen.text, "text");
    QTEST(int(seen.icon), "icon");
    QTEST(int(seen.standardButtons), "buttons");
    QTEST(m_endCalls, "endCalls");
    // The ending flag must agree with the handler: set after Yes, clear after every other answer.
    QCOMPARE(qx2150fp_isProcessEnding(), m_endCalls > 0);
}

void tst_messages::escapeInErrorBoxContinues()
{
    SeenBox seen;
    ModalAnswerer answerer;
    // Escape must count as No, so the handler is not called.
    answerer.then(pressKey(&seen, Qt::Key_Escape));
    showErrorMessage(QStringLiteral("x"));
    settle(answerer);
    QVERIFY(seen.seen);
    QCOMPARE(m_endCalls, 0);
}

void tst_messages::enterInErrorBoxContinues_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return chooses No") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter chooses No") << int(Qt::Key_Enter);
}

void tst_messages::enterInErrorBoxContinues()
{
    QFETCH(int, key);
    bool noIsDefault = false;
    bool noIsEscape = false;
    ModalAnswerer answerer;
    // Runs while showErrorMessage() is still blocking, so the locals captured by reference are
    // alive. The button roles are copied out here because the box is gone once the call returns.
    answerer.then([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        noIsEscape = box->escapeButton() == box->button(QMessageBox::No);
        QTest::keyClick(w, Qt::Key(key));
    });
    showErrorMessage(QStringLiteral("x"));
    settle(answerer);
    QVERIFY(noIsDefault);
    QVERIFY(noIsEscape);
    QCOMPARE(m_endCalls, 0);
}

void tst_messages::boxParentIsTheActiveWindow()
{
    SeenBox seen;
    ModalAnswerer answerer;
    // Shows one box through the given function. Clearing `seen` first keeps the result of an
    // earlier box from satisfying the checks of the next one.
    auto show = [&](void (*message)(const QString &)) {
        seen = {};
        answerer.then(recordAndClick(&seen, QMessageBox::Ok));
        message(QStringLiteral("x"));
        settle(answerer);
    };
    show(showInfoMessage);
    QVERIFY(seen.seen);
    // With no active window the box has no parent.
    QCOMPARE(seen.parent, nullptr);

    QWidget window;
    window.show();
    window.activateWindow();
    // The parent is taken from the active window, and activation arrives asynchronously, so the
    // window must really be active before the box opens.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    show(showWarningMessage);
    QVERIFY(seen.seen);
    QCOMPARE(seen.parent, &window);
}

void tst_messages::checkDriverCallBranches_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("textFormat"); // %1 stands for the driver's text
    QTest::addColumn<int>("answer");

    // VISA error codes have the top bit set and are therefore negative as a signed 32-bit status;
    // that sign selects the error box.
    QTest::newRow("error quotes the call and the driver's text")
        << int(VI_ERROR_SYSTEM_ERROR) << "Korvane  SFP Error message"
        << "qx4716_getTimeBase(d_vi, &Time_Base) failed due to [%1]\nDo you want to exit?"
        << int(QMessageBox::No);
    QTest::newRow("positive completion code is a warning")
        << 1 << "Korvane  SFP Warning message"
        << "Warning: [%1]" << int(QMessageBox::Ok);
    // The value is large but its top bit is clear, so it is still positive and must not open the
    // error box.
    QTest::newRow("any positive status is only a warning")
        << 0x3FFC0A01 << "Korvane  SFP Warning message"
        << "Warning: [%1]" << int(QMessageBox::Ok);
}

void tst_messages::checkDriverCallBranches()
{
    QFETCH(int, status);
    QFETCH(QString, textFormat);
    QFETCH(int, answer);

    SeenBox seen;
    ModalAnswerer answerer;
    answerer.then(recordAndClick(&seen, QMessageBox::StandardButton(answer)));
    // The status is handed back unchanged once the box is closed, so a caller can go on to test
    // it.
    const ViStatus returned = checkDriverCall(status, "qx4716_getTimeBase(d_vi, &Time_Base)");
    settle(answerer);

    QCOMPARE(returned, status);
    QVERIFY(seen.seen);
    QTEST(seen.title, "title");
    // The expected text is fetched through driverText() for the same status, so the test fixes the
    // wording around it but not the driver's own words.
    QCOMPARE(seen.text, textFormat.arg(driverText(status)));
    QCOMPARE(m_endCalls, 0);
}

void tst_messages::successMakesNoDriverCall()
{
    ModalAnswerer answerer;
    qxsim::clearJournal();
    QCOMPARE(checkDriverCall(VI_SUCCESS, "qx4716_startDAQ(d_vi, qx4716_CONTINUE_AFTER_ERROR)"),
             VI_SUCCESS);
    QCoreApplication::processEvents();
    // No answer was queued, so a box that appeared would show up in one of these two counts.
    QCOMPARE(answerer.answered() + answerer.unexpected(), 0);
    QVERIFY(qxsim::journalTexts(QStringLiteral("qx4716_error_message")).isEmpty());
}

void tst_messages::errorTextCallGoesToTheDriverWithNullSession()
{
    if (!simulatorPresent())
        QSKIP("needs the simulated platform's call journal");
    ModalAnswerer answerer;
    QString text;
    answerer.answerBox(QMessageBox::No, nullptr, &text);
    // Removes the entry left by simulatorPresent(), which would otherwise be counted as a second
    // call.
    qxsim::clearJournal();
    checkDriverCall(VI_ERROR_SYSTEM_ERROR, "call()");
    settle(answerer);
    QList<qxsim::JournalEntry> calls;
    for (const qxsim::JournalEntry &entry : qxsim::journal())
        if (entry.function == QLatin1String("qx4716_error_message"))
            calls << entry;
    // A failed QCOMPARE returns from the test, so calls[0] below is reached only when the entry
    // exists.
    QCOMPARE(calls.size(), 1);
    // The first argument is the session. The text is requested with a null one, so it can be had
    // even when no session is open.
    QCOMPARE(calls[0].args.value(0).toUInt(), 0u);
    QCOMPARE(text,
             QStringLiteral("call() failed due to [Unknown system error.]\nDo you want to exit?"));
    QCOMPARE(calls[0].args.value(1).toInt(), VI_ERROR_SYSTEM_ERROR);
}

// A panel that installed no driver text call still reports the call, with an empty text.
void tst_messages::noDriverTextCallGivesAnEmptyText()
{
    // Undoes what init() installed; the next init() puts the driver call back.
    qx2150fp_setDriverTextCall(nullptr);
    ModalAnswerer answerer;
    QString text;
    answerer.answerBox(QMessageBox::No, nullptr, &text);
    qxsim::clearJournal();
    checkDriverCall(-1, "call()");
    settle(answerer);
    QCOMPARE(text, QStringLiteral("call() failed due to []\nDo you want to exit?"));
    QVERIFY(qxsim::journalTexts(QStringLiteral("qx4716_error_message")).isEmpty());
}

void tst_messages::driverCallMessage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes"); // the buffer's start; the rest stays zero
    QTest::addColumn<QString>("expected");

    // A text used as a printf format or passed through another arg() would lose its %s or %1.
    QTest::newRow("format characters in the driver text stay literal")
        << -1 << QByteArray("a %s %1 b") << "f(x) failed due to [a %s %1 b]";
    QTest::newRow("warning with format characters") << 5 << QByteArray("%n%s") << "Warning: [%n%s]";
    QTest::newRow("driver wrote nothing") << -1 << QByteArray() << "f(x) failed due to []";
    // The byte 0xE9 is a complete character in Latin-1 but not in UTF-8, so decoding it as UTF-8
    // would give a different text.
    QTest::newRow("bytes are Latin-1")
        << 1 << QByteArray("caf\xe9") << QString::fromUtf8("Warning: [caf\u00e9]");
    // The 1024 bytes fill the buffer with no zero left. The last byte is given up for the
    // terminator, which leaves 1023.
    QTest::newRow("full buffer without terminator keeps 1023 bytes")
        << -1 << QByteArray(1024, 'x')
        << QStringLiteral("f(x) failed due to [%1]").arg(QString(1023, QLatin1Char('x')));
}

void tst_messages::driverCallMessage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    char buffer[qx4716_ERRMSG_BUFLEN] = {};
    // Copies at most the buffer's size. For shorter rows the zeros from the initialiser end the
    // text.
    memcpy(buffer, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof buffer)));
    // The leading :: is needed because the test function of the same name hides the library
    // function inside this class.
    QTEST(::driverCallMessage(status, "f(x)", buffer, qx4716_ERRMSG_BUFLEN), "expected");
}

// The driver fills all 1024 bytes without a terminator (the simulator's poison pattern, 0xA5):
// the message carries the first 1023 of them, read as Latin-1.
void tst_messages::fullSizeUnterminatedDriverText()
{
    if (!simulatorPresent())
        QSKIP("needs the simulated platform's text outputs");
    qxsim::setTextOutputs(true, false);
    qxsim::Fault poison;
    poison.function = QStringLiteral("qx4716_error_message");
    poison.out = qxsim::OutValues::Poison;
    qxsim::addFault(poison);
    QString text;
    ModalAnswerer answerer;
    answerer.answerBox(QMessageBox::Ok, nullptr, &text);
    // Status 1 leads to the warning box, whose text has no question about exiting after the
    // driver's part.
    checkDriverCall(1, "call()");
    settle(answerer);
    // The fault is removed before the comparison, which would return early if it failed.
    qxsim::reset();
    QCOMPARE(text, QStringLiteral("Warning: [") + QString(1023, QChar(0xA5)) + QLatin1Char(']'));
}

void tst_messages::driverMarkupIsShownAsText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("driverText"); // %1: a picture file 400 pixels high

    const int error = int(VI_ERROR_SYSTEM_ERROR);
    QTest::newRow("bold keeps its tags and the line break") << error << "<b>Card</b> lost";
    QTest::newRow("a link is no link") << error << "see <a href=\"file:///etc/passwd\">here</a>";
    QTest::newRow("a picture file is not read") << error << "<img src=%1>";
    // Reading this device never reaches an end, so a label that tried to load the picture could
    // hang the test.
    QTest::newRow("an endless picture is not read") << error << "<img src=\"/dev/zero\">";
    QTest::newRow("warning box too") << 1 << "<b>w</b><img src=%1>";
}

// A driver's text with markup appears character for character: the box's label shows plain text,
// and a picture it names is never loaded (it would make the label as high as the picture).
void tst_messages::driverMarkupIsShownAsText()
{
    if (!simulatorPresent())
        QSKIP("needs the simulated platform's error texts");
    QFETCH(int, status);
    QFETCH(QString, driverText);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("tall.png"));
    // At 400 pixels the picture is far taller than the few lines of text, so the label's height
    // shows whether it was loaded.
    QImage tall(10, 400, QImage::Format_RGB32);
    tall.fill(Qt::red);
    QVERIFY(tall.save(picture));
    // Rows without %1 come out unchanged; the others now name the file just saved.
    driverText = driverText.arg(picture);
    qxsim::setErrorText(status, driverText);

    QString shown;
    int format = -1;
    int height = 0;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        // The label is found by the object name QMessageBox gives it. Its text, format and height
        // are copied out here because the box does not outlive the call.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        shown = label->text();
        format = int(label->textFormat());
        height = label->sizeHint().height();
        box->button(status < 0 ? QMessageBox::No : QMessageBox::Ok)->click();
    });
    checkDriverCall(status, "call()");
    settle(answerer);

    // With automatic format detection Qt would treat these texts as rich text, so the plain format
    // has to be set explicitly.
    QCOMPARE(format, int(Qt::PlainText));
    QCOMPARE(shown,
             status < 0
                 ? QStringLiteral("call() failed due to [%1]\nDo you want to exit?").arg(driverText)
                 : QStringLiteral("Warning: [%1]").arg(driverText));
    // The limit is half the picture's height: above a few lines of text, well below a label that
    // holds the picture.
    QVERIFY2(height < 200, qPrintable(QString::number(height)));
    QCOMPARE(m_endCalls, 0);
}

void tst_messages::endProcessSeam()
{
    QVERIFY(!qx2150fp_isProcessEnding());
    bool endingSeenByHandler = false;
    // The flag must already be set when the handler runs, so code reached from the handler can
    // tell that the process is ending.
    qx2150fp_setEndProcessHandler([&] { endingSeenByHandler = qx2150fp_isProcessEnding(); });
    qx2150fp_endProcess();
    QVERIFY(endingSeenByHandler);
    QVERIFY(qx2150fp_isProcessEnding());
    // The previous handler comes back from the setter.
    int calls = 0;
    qx2150fp_setEndProcessHandler([&] { ++calls; });
    // Removing the counting handler returns it, and calling the returned object raises `calls` to
    // 1, which shows it is the same handler.
    const qx2150fp_EndProcessHandler previous = qx2150fp_setEndProcessHandler({});
    previous();
    QCOMPARE(calls, 1);
}

// Runs the next test function in a child process, where the default end of the process (exit(0))
// is in place: Yes must end it at once with status 0, before the caller's next statement.
void tst_messages::yesEndsTheProcessWithStatusZero()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable tells the child to run the test that an ordinary run skips.
    env.insert(QStringLiteral("QX_FW_END_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Starts this same program with one test function named, so the child runs only that one,
    // still with init() and cleanup() around it.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("childAnswersYesWithTheDefaultEnd")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // Exit status 0 alone would also fit a child that skipped its test, so the marker is needed to
    // prove that the box was really answered.
    QVERIFY2(out.contains("box shown"), out.constData());
    QVERIFY2(!out.contains("caller continued"), out.constData());
}

void tst_messages::childAnswersYesWithTheDefaultEnd()
{
    if (qEnvironmentVariableIsEmpty("QX_FW_END_CHILD"))
        QSKIP("runs only as the child of yesEndsTheProcessWithStatusZero");
    // init() has run in the child as well and installed the counter, so the default end must be
    // put back before the box is shown.
    qx2150fp_setEndProcessHandler({});
    ModalAnswerer answerer;
    answerer.then([](QWidget *w) {
        // The marker is written and flushed before the click, because the process ends while the
        // click is being handled.
        fputs("box shown\n", stdout);
        fflush(stdout);
        qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click();
    });
    checkDriverCall(-1, "call()");
    // Reached only if Yes did not end the process; the parent looks for this text, and the failure
    // below makes the exit code non-zero.
    fputs("caller continued\n", stdout);
    fflush(stdout);
    QFAIL("the process should have ended");
}

QTEST_MAIN(tst_messages)
#include "tst_messages.moc"
