// The About dialog with its hardware pages, the picture rule, the two links and the licence
// dialog.
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "fontheight.h"

#include "modalanswerer.h"
#include "qx2150fp_about.h"
#include "qx2150fp_clickableLabel.h"
#include "qx2150fp_qtLicense.h"

namespace {

// Looks a form up by the title of its group box, at any depth in the dialog. The result is null
// when no box has that title or its layout is no form layout. The tests ask again after paging, so
// they do not depend on the dialog keeping the same layout object.
QFormLayout *form(const QDialog &dialog, const QString &groupTitle)
{
    for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
        if (box->title() == groupTitle)
            return qobject_cast<QFormLayout *>(box->layout());
    return nullptr;
}

// "caption=text" for every row of a form.
QStringList rows(QFormLayout *layout)
{
    // Turning a form into strings lets a test compare captions, values and row order at once, for
    // example "Revision:=fw 3".
    QStringList out;
    for (int r = 0; r < layout->rowCount(); ++r) {
        // Each row needs an item in both the label and the field role, because itemAt returns null
        // for an empty place.
        auto *caption = qobject_cast<QLabel *>(layout->itemAt(r, QFormLayout::LabelRole)->widget());
        auto *value = qobject_cast<QLabel *>(layout->itemAt(r, QFormLayout::FieldRole)->widget());
        // A widget that is no QLabel counts as empty text, so the row still appears in the list
        // and the row count stays right.
        out << (caption ? caption->text() : QString()) + QLatin1Char('=') +
                   (value ? value->text() : QString());
    }
    return out;
}

// Finds a button by its object name, not its caption. The callers use the result at once, so the
// names prevButton, nextButton and okButton in the dialog must stay as they are.
QPushButton *button(const QDialog &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

// Builds a new About dialog in nearly every test and reads it back through form(), rows() and
// button(). Software rows come from the constructor, and hardware pages are added afterwards with
// addHardwareInfo. Tests that look at visibility show the dialog first and wait for its window.
// The tests that open a modal dialog queue a ModalAnswerer step before the click. init and cleanup
// keep a changed application font from reaching the next test.
class tst_about : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row, so the two names must change together.
    void construction_data();
    void construction();
    void qtLibraryBox();
    void onePageNeverShowsThePageButtons();
    void twoPages();
    void thirdPageChangesNoButton();
    void infoRows();
    void valuesArePlainText();
    void pictureRows_data();
    void pictureRows();
    void pictureInTheDialog_data();
    void pictureInTheDialog();
    void clickableLabelReactsToAnyButton_data();
    void clickableLabelReactsToAnyButton();
    void licenseLinkOpensTheLicenceDialog();
    void versionLinkOpensTheToolkitsAboutBox();
    void okHidesTheDialog();

private:
    // The application font as it was before the running test.
    QFont m_appFont;
};

// Qt Test calls this before each test function and again for each data row.
void tst_about::init()
{
    m_appFont = QApplication::font();
}

// This runs after a failed or skipped test too, so pictureInTheDialog may return early with its
// own font still set.
void tst_about::cleanup()
{
    QApplication::setFont(m_appFont);
}

void tst_about::construction_data()
{
    QTest::addColumn<bool>("withCommonLibrary");
    QTest::addColumn<QStringList>("revisionRows");
    QTest::newRow("common library row shown")
        << true
        << QStringList{"Korvane Common Library:=2.7.1", "Instrument Driver:=drv 1.2",
                       "Soft Front Panel:=4.3.2"};
    // Null is the case under test: it removes the whole row and does not leave an empty value
    // behind.
    QTest::newRow("null common library revision leaves the row out")
        << false << QStringList{"Instrument Driver:=drv 1.2", "Soft Front Panel:=4.3.2"};
}

void tst_about::construction()
{
    QFETCH(bool, withCommonLibrary);
    // Declared before the dialog so that it is destroyed after it. In the other order the parent
    // would delete a child that lives on the stack.
    QWidget parent;
    qx2150fp_About about(QStringLiteral("4.3.2"), QStringLiteral("drv 1.2"), QStringLiteral("4716"),
                         QStringLiteral("Copyright line"), &parent,
                         withCommonLibrary ? "2.7.1" : nullptr);
    QCOMPARE(about.parentWidget(), &parent);
    // The third constructor argument, the model, appears in the window title and in the heading
    // checked below.
    QCOMPARE(about.windowTitle(), QStringLiteral("About Korvane 4716 Soft Front Panel"));
    QCOMPARE(about.minimumSize(), QSize(380, 300));
    QCOMPARE(about.layout()->sizeConstraint(), QLayout::SetFixedSize);
    QVERIFY(!about.isModal());

    QStringList labels;
    for (QLabel *label : about.findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("<font size='5' bold>Korvane 4716 VXIplug&play "
                                           "Driver<br>Soft Front Panel Application</font>")));
    QVERIFY(labels.contains(QStringLiteral("Copyright line")));

    QFormLayout *revisions = form(about, QStringLiteral("Software Revisions"));
    QVERIFY(revisions);
    // QTEST compares with the named column of the current data row.
    QTEST(rows(revisions), "revisionRows");
    QFormLayout *hardware = form(about, QStringLiteral("Hardware Information"));
    QVERIFY(hardware);
    // The hardware box exists from the start but stays empty until a page or a row is added.
    QCOMPARE(hardware->rowCount(), 0);

    // Spacing and margins are one font height each, so the expected numbers are taken from the
    // dialog's own font and hold on any system.
    const int fh = about.fontMetrics().height();
    for (QFormLayout *f : {form(about, QStringLiteral("Qt Library")), revisions, hardware}) {
        QCOMPARE(f->horizontalSpacing(), fh);
        QCOMPARE(f->contentsMargins(), QMargins(fh, fh, fh, fh));
    }

    QCOMPARE(button(about, "prevButton")->text(), QStringLiteral("< Previous"));
    QCOMPARE(button(about, "nextButton")->text(), QStringLiteral("Next >"));
    QCOMPARE(button(about, "okButton")->text(), QStringLiteral("OK"));
    // Enabled and visible are separate states here: Next is enabled although both page buttons
    // stay hidden until there is a second page.
    QVERIFY(!button(about, "prevButton")->isEnabled());
    QVERIFY(button(about, "nextButton")->isEnabled());
    for (const char *name : {"prevButton", "nextButton", "okButton"}) {
        QCOMPARE(button(about, name)->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(button(about, name)->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    }
    about.show();
    // Children of a window that is not shown always report isVisible() as false, so without this
    // wait the two checks for hidden buttons would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(!button(about, "prevButton")->isVisible());
    QVERIFY(!button(about, "nextButton")->isVisible());
    QVERIFY(button(about, "okButton")->isVisible());
}

void tst_about::qtLibraryBox()
{
    qx2150fp_About about(QString(), QString(), QStringLiteral("4716"), QString(), nullptr, nullptr);
    QFormLayout *qt = form(about, QStringLiteral("Qt Library"));
    QVERIFY(qt);
    // The markup is what clickableLabel puts around its text. The version is asked from the
    // running Qt library, so the test holds for whichever Qt is installed.
    QCOMPARE(rows(qt), QStringList({"Used under License:=<u><font color='#22e'>LGPL</font></u>",
                                    "Version (sources not modified):=<u><font color='#22e'>" +
                                        QString::fromLatin1(qVersion()) + "</font></u>"}));
    auto *link = qobject_cast<clickableLabel *>(qt->itemAt(0, QFormLayout::FieldRole)->widget());
    QVERIFY(link);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // The text alone would also match a plain label with the same markup; the cast shows that the
    // row can be clicked.
    QVERIFY(qobject_cast<clickableLabel *>(qt->itemAt(1, QFormLayout::FieldRole)->widget()));
}

void tst_about::onePageNeverShowsThePageButtons()
{
    qx2150fp_About about(QStringLiteral("4.3.2"), QStringLiteral("drv 1.2"), QStringLiteral("4716"),
                         QString(), nullptr, "2.7.1");
    // The arguments are serial number, hardware revision, model, driver revision and panel
    // version, an order unlike that of the rows on screen. All are strings, so a swap would
    // compile.
    about.addHardwareInfo(QStringLiteral("12345"), QStringLiteral("fw 3"), QStringLiteral("4716"),
                          QString(), QString());
    QCOMPARE(about.pageCount(), 1);
    QCOMPARE(rows(form(about, QStringLiteral("Hardware Information"))),
             QStringList({"Device Model:=4716", "Revision:=fw 3", "Serial Number:=12345"}));
    // Empty driver revision and panel version keep what the constructor showed.
    QCOMPARE(rows(form(about, QStringLiteral("Software Revisions"))),
             QStringList({"Korvane Common Library:=2.7.1", "Instrument Driver:=drv 1.2",
                          "Soft Front Panel:=4.3.2"}));
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(!button(about, "prevButton")->isVisible());
    QVERIFY(!button(about, "nextButton")->isVisible());
}

void tst_about::twoPages()
{
    qx2150fp_About about(QStringLiteral("4.3.2"), QStringLiteral("drv 1.2"), QStringLiteral("4716"),
                         QString(), nullptr, nullptr);
    about.addHardwareInfo(QStringLiteral("111"), QStringLiteral("r1"), QStringLiteral("4716"),
                          QString(), QString());
    // Only this page brings its own driver revision, so paging has to change the software box as
    // well as the hardware box.
    about.addHardwareInfo(QStringLiteral("222"), QStringLiteral("r2"), QStringLiteral("4717"),
                          QStringLiteral("drv 2.0"), QString());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QPushButton *prev = button(about, "prevButton");
    QPushButton *next = button(about, "nextButton");
    QVERIFY(prev->isVisible() && next->isVisible());
    QVERIFY(!prev->isEnabled() && next->isEnabled());
    // The second page does not show until paged to.
    QCOMPARE(rows(form(about, QStringLiteral("Hardware Information"))),
             QStringList({"Device Model:=4716", "Revision:=r1", "Serial Number:=111"}));

    // A real mouse click also tests the connection from the button to the paging, which a call of
    // next() would not.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(about.currentPageIndex(), 1);
    QVERIFY(!next->isEnabled() && prev->isEnabled());
    QCOMPARE(rows(form(about, QStringLiteral("Hardware Information"))),
             QStringList({"Device Model:=4717", "Revision:=r2", "Serial Number:=222"}));
    // The empty panel version of this page leaves 4.3.2 in place, while the driver revision
    // changes from 1.2 to 2.0.
    QCOMPARE(rows(form(about, QStringLiteral("Software Revisions"))),
             QStringList({"Instrument Driver:=drv 2.0", "Soft Front Panel:=4.3.2"}));

    QTest::mouseClick(prev, Qt::LeftButton);
    QCOMPARE(about.currentPageIndex(), 0);
    QVERIFY(!prev->isEnabled() && next->isEnabled());
    QCOMPARE(rows(form(about, QStringLiteral("Hardware Information"))),
             QStringList({"Device Model:=4716", "Revision:=r1", "Serial Number:=111"}));
    // Page 0 kept the driver revision shown when it was added.
    QCOMPARE(rows(form(about, QStringLiteral("Software Revisions"))),
             QStringList({"Instrument Driver:=drv 1.2", "Soft Front Panel:=4.3.2"}));
}

void tst_about::thirdPageChangesNoButton()
{
    qx2150fp_About about(QString(), QString(), QStringLiteral("4716"), QString(), nullptr, nullptr);
    for (const char *serial : {"1", "2"})
        about.addHardwareInfo(QLatin1String(serial), QString(), QString(), QString(), QString());
    // Moves to index 1, the last of two pages, so that Next is disabled before the third page
    // arrives.
    about.next();
    QPushButton *prev = button(about, "prevButton");
    QPushButton *next = button(about, "nextButton");
    QVERIFY(prev->isEnabled() && !next->isEnabled());
    about.addHardwareInfo(QStringLiteral("3"), QString(), QString(), QString(), QString());
    QCOMPARE(about.pageCount(), 3);
    // Adding a page does not work the buttons out again: at index 1 of now three pages, Next is
    // still disabled.
    QVERIFY(prev->isEnabled() && !next->isEnabled());
    // The dialog is never shown in this test, so isVisible() would be false in any case.
    // isHidden() tells whether the button itself was hidden.
    QVERIFY(!prev->isHidden() && !next->isHidden());
}

void tst_about::infoRows()
{
    qx2150fp_About about(QString(), QStringLiteral("d"), QStringLiteral("4716"), QString(), nullptr,
                         nullptr);
    // The last argument picks the box: false adds to the software rows, true to the hardware rows.
    about.addInfoRow(QStringLiteral("Firmware:"), QStringLiteral("fw 9"), false);
    about.addInfoRow(QStringLiteral("Channels:"), QStringLiteral("8"), true);
    about.addDeviceModelRow(QStringLiteral("4716"));
    about.addRevisionRow(QStringLiteral("B"));
    about.addSerialNumberRow(QStringLiteral("77"));
    // An empty panel version keeps its row with no value, unlike a null common library revision,
    // which has no row at all.
    QCOMPARE(rows(form(about, QStringLiteral("Software Revisions"))),
             QStringList({"Instrument Driver:=d", "Soft Front Panel:=", "Firmware:=fw 9"}));
    QCOMPARE(
        rows(form(about, QStringLiteral("Hardware Information"))),
        QStringList({"Channels:=8", "Device Model:=4716", "Revision:=B", "Serial Number:=77"}));
    // Rows added one by one do not make a page; only addHardwareInfo does.
    QCOMPARE(about.pageCount(), 0);
}

void tst_about::valuesArePlainText()
{
    // By default QLabel guesses the format from the text and would render these strings as rich
    // text. Values are to appear letter by letter, tags included.
    qx2150fp_About about(QStringLiteral("<b>v</b>"), QStringLiteral("<i>d</i>"),
                         QStringLiteral("4716"), QString(), nullptr, "<u>c</u>");
    about.addHardwareInfo(QStringLiteral("<s>1</s>"), QString(), QString(), QString(), QString());
    about.addInfoRow(QStringLiteral("x"), QStringLiteral("<b>y</b>"), true);
    // Six labels match the three software rows and the three hardware rows of a page.
    for (int i = 0; i < 6; ++i) {
        auto *label = about.findChild<QLabel *>(QStringLiteral("valueLabel%1").arg(i));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // The page fills rows 0 to 2 of the hardware form, so the row added by addInfoRow is row 3.
    auto *added = qobject_cast<QLabel *>(form(about, QStringLiteral("Hardware Information"))
                                             ->itemAt(3, QFormLayout::FieldRole)
                                             ->widget());
    QVERIFY(added);
    QCOMPARE(added->textFormat(), Qt::PlainText);
}

// The rows follow one rule: 28 font heights, but never more than the picture has. Font height 12
// gives 336 of 345 rows, 13 gives 364 and so all 345, and a picture of 50 rows is shown whole at
// height 10, where the limit is 280.
void tst_about::pictureRows_data()
{
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<int>("rows");
    QTest::newRow("font 12: bottom 336 of 345 rows") << 12 << 345 << 336;
    QTest::newRow("font 13: 364 reaches the picture, all 345") << 13 << 345 << 345;
    QTest::newRow("font 11: 308 rows") << 11 << 345 << 308;
    QTest::newRow("small picture: at least 8 font heights means all of it") << 10 << 50 << 50;
    QTest::newRow("28 font heights exactly the picture") << 10 << 280 << 280;
    QTest::newRow("no picture") << 12 << 0 << 0;
}

void tst_about::pictureRows()
{
    QFETCH(int, fontHeight);
    QFETCH(int, pictureHeight);
    // The rule is a static function, so it can be tried with heights that no installed font has.
    QTEST(qx2150fp_About::pictureRows(fontHeight, pictureHeight), "rows");
}

void tst_about::pictureInTheDialog_data()
{
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("rows");
    // The fonts of this system have no height of 12; 11 shows the cut, 13 the whole picture.
    QTest::newRow("font 11: bottom 308 rows") << 11 << 308;
    QTest::newRow("font 13: all 345 rows") << 13 << 345;
}

void tst_about::pictureInTheDialog()
{
    QFETCH(int, fontHeight);
    QFETCH(int, rows);
    const QImage full(QStringLiteral(":/about.png"));
    QVERIFY2(!full.isNull(), "the About picture is missing from the program");
    QCOMPARE(full.size(), QSize(110, 345));
    const int size = pixelSizeForHeight(fontHeight);
    // pixelSizeForHeight gives 0 when no pixel size leads to the wanted height, and the row is
    // then skipped, not failed.
    if (!size)
        QSKIP("no font of that height on this system");
    QFont font = QApplication::font();
    font.setPixelSize(size);
    // The font has to be set before the dialog is built, as the dialog takes its font, and with it
    // the cut of the picture, from the application.
    QApplication::setFont(font);

    qx2150fp_About about(QString(), QString(), QStringLiteral("4716"), QString(), nullptr, nullptr);
    // Makes sure the dialog really has the wanted height; otherwise a wrong row count below would
    // point to the wrong cause.
    QCOMPARE(about.fontMetrics().height(), fontHeight);
    auto *label = about.findChild<QLabel *>(QStringLiteral("pictureLabel"));
    QVERIFY(label);
    // QImage comparison also looks at the pixel format, which a trip through a pixmap can change,
    // so both sides are brought to the same one.
    const QImage shown = label->pixmap().toImage().convertToFormat(full.format());
    QCOMPARE(shown.size(), QSize(110, rows));
    // The bottom rows, unscaled.
    QCOMPARE(shown, full.copy(0, 345 - rows, 110, rows));
}

void tst_about::clickableLabelReactsToAnyButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("where");
    // QPoint(-1, -1) is a marker for "no position given". The test turns it into QPoint(), which
    // Qt Test takes as the middle of the widget.
    QTest::newRow("left button in the middle") << int(Qt::LeftButton) << QPoint(-1, -1);
    QTest::newRow("right button") << int(Qt::RightButton) << QPoint(-1, -1);
    QTest::newRow("middle button at the corner") << int(Qt::MiddleButton) << QPoint(0, 0);
}

void tst_about::clickableLabelReactsToAnyButton()
{
    QFETCH(int, button);
    QFETCH(QPoint, where);
    clickableLabel label(QStringLiteral("x"));
    QCOMPARE(label.text(), QStringLiteral("<u><font color='#22e'>x</font></u>"));
    QSignalSpy clicked(&label, &clickableLabel::clicked);
    // Only a release is sent, with no press before it: the label signals on the release alone.
    QTest::mouseRelease(&label, Qt::MouseButton(button), {},
                        where == QPoint(-1, -1) ? QPoint() : where);
    QCOMPARE(clicked.size(), 1);
}

void tst_about::licenseLinkOpensTheLicenceDialog()
{
    qx2150fp_About about(QString(), QString(), QStringLiteral("4716"), QString(), nullptr, nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *link = about.findChild<clickableLabel *>(QStringLiteral("licenseLink"));
    QVERIFY(link);

    // Text mode turns line ends into a single newline, the form in which toPlainText returns them.
    // If the resource cannot be opened, `expected` stays empty, which is caught near the end of
    // the test.
    QFile resource(QStringLiteral(":/qt-lgpl-license.txt"));
    QString expected;
    if (resource.open(QIODevice::ReadOnly | QIODevice::Text))
        expected = QString::fromUtf8(resource.readAll());

    // A failing QVERIFY inside the step leaves only the step, not the test. This flag is set after
    // the last inner check and shows that all of them were passed.
    bool checked = false;
    ModalAnswerer answerer;
    // Queued before the click, because the licence dialog is modal and the step has to run while
    // it is open. Capturing by reference is fine, as this function is still waiting at that time.
    answerer.then([&](QWidget *w) {
        auto *dialog = qobject_cast<qtLicense *>(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &about);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Qt LGPL License"));
        auto *view = dialog->findChild<QPlainTextEdit *>();
        QVERIFY(view);
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(view->minimumWidth() >= 650 && view->minimumHeight() >= 500);
        QCOMPARE(view->font().family(), QStringLiteral("Courier"));
        QCOMPARE(view->font().styleHint(), QFont::TypeWriter);
        // font() tells what was asked for and QFontInfo what the system really uses, so a
        // substitute for Courier has to be fixed-pitch too.
        QVERIFY(QFontInfo(view->font()).fixedPitch());
        QCOMPARE(view->toPlainText(), expected);
        QPushButton *ok = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Ok"))
                ok = b;
        QVERIFY(ok);
        checked = true;
        ok->click();
    });
    QTest::mouseClick(link, Qt::LeftButton);
    // Keeps the event loop running until the queued step has been used, within the time limit of
    // QTRY_COMPARE.
    QTRY_COMPARE(answerer.pending(), 0);
    QVERIFY(checked);
    QCOMPARE(answerer.unexpected(), 0);
    // Each click builds a fresh dialog and destroys it afterwards.
    QVERIFY(about.findChildren<qtLicense *>().isEmpty());
    // With a missing resource both the view and `expected` could be empty and compare equal, so
    // the text itself is checked as well.
    QVERIFY2(!expected.isEmpty(), "the licence text is missing from the program");
    QVERIFY(expected.contains(QStringLiteral("GNU")));
    QVERIFY(!expected.contains(QLatin1Char('\r')));
}

void tst_about::versionLinkOpensTheToolkitsAboutBox()
{
    qx2150fp_About about(QString(), QString(), QStringLiteral("4716"), QString(), nullptr, nullptr);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *link = about.findChild<clickableLabel *>(QStringLiteral("versionLink"));
    QVERIFY(link);
    QString title;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *w) {
        // The title is stored and compared after the box has closed, so a wrong title cannot leave
        // a modal box open.
        title = w->windowTitle();
        qobject_cast<QDialog *>(w)->accept();
    });
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_COMPARE(answerer.pending(), 0);
    QCOMPARE(title, QStringLiteral("About Qt"));
}

void tst_about::okHidesTheDialog()
{
    qx2150fp_About about(QString(), QString(), QStringLiteral("4716"), QString(), nullptr, nullptr);
    about.addHardwareInfo(QStringLiteral("1"), QString(), QString(), QString(), QString());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(button(about, "okButton"), Qt::LeftButton);
    // OK only hides the dialog. The object lives on, which is why it can be shown again below with
    // its page intact.
    QVERIFY(!about.isVisible());
    // Contents persist for the next showing.
    about.show();
    QCOMPARE(about.pageCount(), 1);
    QCOMPARE(rows(form(about, QStringLiteral("Hardware Information"))).last(),
             QStringLiteral("Serial Number:=1"));
}

// The macro supplies main() with a QApplication, which widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_about)
#include "tst_about.moc"
