// The common front-panel window: what it builds, its operations for derived windows, centring and
// the close confirmation.
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWhatsThis>
#include <QtTest>

#include "fontheight.h"

#include "modalanswerer.h"
#include "qx2150fp_app.h"
#include "qx2150fp_led.h"

// Opens the protected members to the test, as a derived panel sees them.
class TestWindow : public qx2150fp_app
{
public:
    using qx2150fp_app::aboutButton;
    using qx2150fp_app::activeLed;
    using qx2150fp_app::autoscaleButton;
    using qx2150fp_app::autoscaleLabel;
    using qx2150fp_app::buttonColumn;
    using qx2150fp_app::centralArea;
    using qx2150fp_app::closeButton;
    using qx2150fp_app::identifyButton;
    using qx2150fp_app::identifyLabel;
    using qx2150fp_app::infoLine1Label;
    using qx2150fp_app::infoLine2Label;
    using qx2150fp_app::interfaceLogoLabel;
    using qx2150fp_app::resetButton;
    using qx2150fp_app::startContButton;
    using qx2150fp_app::startSingleButton;
    using qx2150fp_app::titleLabel;
    using qx2150fp_app::useCentralArea;
    using qx2150fp_app::whatsThisButton;
};

// Emissions of the window's own seven signals, seen through the toolkit's signal-spy hook (the
// same one its test library's signal dumper uses), so that signals sent while the constructor
// runs, before any spy could be connected, are counted too. Declared as the toolkit declares it.
struct QSignalSpyCallbackSet
{
    using BeginCallback = void (*)(QObject *caller, int signalOrMethodIndex, void **argv);
    using EndCallback = void (*)(QObject *caller, int signalOrMethodIndex);
    // The order of these members matters: constructionEmitsNoSignal() fills the struct by
    // position, with onSignal first and null for the other three, and the toolkit reads it through
    // a pointer by the same layout.
    BeginCallback signal_begin_callback, slot_begin_callback;
    EndCallback signal_end_callback, slot_end_callback;
};
// Passing null switches the hook off again. The test does so while its local callback set is still
// alive.
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {

// Names of the window's own signals in the order they were sent. It is a global because the hook
// takes a plain function pointer, which cannot carry a test object along.
QStringList emittedDuringHook;

// Turns the hook's index into a name. The index counts signals only, whereas method() counts slots
// and invokables as well, so the loop keeps its own count. With methods signal, slot, signal,
// index 1 means the third method, not the second.
QByteArray signalName(QObject *caller, int signalIndex)
{
    const QMetaObject *mo = caller->metaObject();
    int seen = 0;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Signal)
            continue;
        // The comparison uses the count before this signal, so the first signal found matches
        // index 0.
        if (seen++ == signalIndex)
            return m.name();
    }
    // An index past the last signal gives an empty name, which onSignal() drops because it is not
    // in its list.
    return QByteArray();
}

// The hook reports signals of every object in the program, child buttons included, so two filters
// follow: the sender must be a front-panel window, and the signal must be one of its own.
void onSignal(QObject *caller, int signalIndex, void **)
{
    // Keeps out signals inherited from QWidget and QObject, such as a change of window title,
    // which may be sent during construction without harm. A new signal of the window has to be
    // added here to be covered.
    static const QList<QByteArray> own = {"autoscaleToggled", "identToggled", "startSingle",
                                          "breakSingle",      "startCont",    "stopCont",
                                          "resetPressed"};
    if (!caller->inherits("qx2150fp_app"))
        return;
    const QByteArray name = signalName(caller, signalIndex);
    if (own.contains(name))
        emittedDuringHook << QString::fromLatin1(name);
}

// Pixel rows of an XPM picture compared with the window's pixmap: each character stands for a
// colour, '.' for transparent.
void compareToRows(const QImage &image, const QStringList &rows, const QHash<QChar, QRgb> &colours)
{
    // The sizes are checked before pixels are read, so the coordinates stay inside the image. A
    // failed check leaves only this helper: the test is marked as failed, but its caller carries
    // on with the next statement.
    QCOMPARE(image.height(), rows.size());
    for (int y = 0; y < rows.size(); ++y) {
        QCOMPARE(image.width(), rows[y].size());
        for (int x = 0; x < rows[y].size(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const QChar c = rows[y][x];
            // For a transparent pixel only the alpha counts, since its colour cannot be seen.
            // Other pixels must be fully opaque, and the mask drops the alpha before comparing
            // because the colour tables hold none: 0xFF808080 becomes 0x808080.
            if (c == QLatin1Char('.'))
                QVERIFY2(qAlpha(pixel) == 0, qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
            else
                QVERIFY2(qAlpha(pixel) == 255 && (pixel & 0xFFFFFF) == (colours[c] & 0xFFFFFF),
                         qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
        }
    }
}

// Asks for the icon at 12 by 12, the size the start and stop pictures are drawn in, so no scaling
// blurs the comparison.
QImage iconImage(const QPushButton *button)
{
    return button->icon().pixmap(12, 12).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Images in different formats never compare equal, even with the same pixels, so both sides are
// brought to one format first. It also keeps the alpha channel that compareToRows() reads.
QImage asArgb(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each test builds a fresh TestWindow, or a bare widget for the free centring function, so the
// order of the tests does not matter. What outlives a window, the application font and what's-this
// mode, is put back by init() and cleanup(), which Qt Test calls around each test and each data
// row.
class tst_app : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionEmitsNoSignal();
    void rightColumnOrderAndVisibility();
    void helpTexts_data();
    void helpTexts();
    void spacingAndMarginsFollowTheFont_data();
    void spacingAndMarginsFollowTheFont();
    void logoBar();
    void windowIcon();
    void whatsThisIcon();
    void startAndStopIcons();
    void whatsThisButtonEntersWhatsThisMode();
    void infoLines_data();
    void infoLines();
    void infoLinesShowPlainText();
    void demoModeDrivesTheActiveLed();
    void lxiLogo();
    void panelLayoutGoesToTheCentralArea();
    void panelLayoutDuringConstructionGoesOnTheWindow();
    void autoscaleAndIdentifyRows();
    void toggles_data();
    void toggles();
    void resetButtonEmitsResetPressed();
    void closeConfirmation_data();
    void closeConfirmation();
    void centerOnScreen_data();
    void centerOnScreen();
    void constructorCentresTheWindow();

private:
    // The application font as it was before the current test, held for cleanup() to restore.
    QFont m_appFont;
};

void tst_app::init()
{
    m_appFont = QApplication::font();
}

void tst_app::cleanup()
{
    // Done here and not at the end of the font test, because cleanup() also runs after a failed
    // check or a skip has left the test function early.
    QApplication::setFont(m_appFont);
    // What's-this mode belongs to the whole application, so a test that failed while in it would
    // otherwise pass it on to the next one.
    if (QWhatsThis::inWhatsThisMode())
        QWhatsThis::leaveWhatsThisMode();
}

// A derived panel or its owner must not see a toggle or start that nobody asked for while the
// window sets its initial button states. The hook is registered before the window exists and
// removed after the inner block, so signals sent by the destructor would be counted as well.
void tst_app::constructionEmitsNoSignal()
{
    emittedDuringHook.clear();
    QSignalSpyCallbackSet hooks = {onSignal, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&hooks);
    {
        TestWindow window;
        // The hook itself works: a toggle after construction is seen.
        window.autoscaleButton->toggle();
    }
    qt_register_signal_spy_callbacks(nullptr);
    // Exactly one entry: an extra one means a signal escaped during construction or destruction,
    // and an empty list means the hook did not work.
    QCOMPARE(emittedDuringHook, QStringList{QStringLiteral("autoscaleToggled")});
}

// Reads the column back from its layout rather than from the members, so order, spacing and
// visibility are checked as built. Visibility needs the window on screen, since a child of a
// hidden window is never visible.
void tst_app::rightColumnOrderAndVisibility()
{
    TestWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<QWidget *> widgets;
    int stretches = 0;
    QStringList shape;
    // Writes the layout as a string, w for a widget and s for a stretch, while collecting the
    // widgets in order for the comparison further down.
    for (int i = 0; i < window.buttonColumn->count(); ++i) {
        QLayoutItem *item = window.buttonColumn->itemAt(i);
        if (item->widget()) {
            widgets << item->widget();
            shape << QStringLiteral("w");
        } else if (item->spacerItem()) {
            ++stretches;
            shape << QStringLiteral("s");
        }
    }
    // Read as groups: status box, stretch, Autoscale pair, stretch, Identify pair, stretch, two
    // start buttons, stretch, reset, stretch, then three common buttons with no stretch between
    // them. That makes 11 widgets and 5 stretches.
    QCOMPARE(shape.join(QString()), QStringLiteral("wswwswwswwswswww"));
    QCOMPARE(stretches, 5);

    // value(0) gives null for an empty list, so a missing status box ends in a failed check and
    // not in a crash.
    auto *status = qobject_cast<QGroupBox *>(widgets.value(0));
    QVERIFY(status);
    QVERIFY(status->title().isEmpty());
    QCOMPARE(status->layout()->itemAt(0)->widget(), window.activeLed);
    QCOMPARE(status->layout()->itemAt(1)->widget(), window.infoLine1Label);
    QCOMPARE(status->layout()->itemAt(2)->widget(), window.infoLine2Label);
    QCOMPARE(window.activeLed->label(), QStringLiteral("Active"));
    QCOMPARE(window.activeLed->onColor(), QColor(Qt::green));
    QVERIFY(window.infoLine1Label->text().isEmpty());
    QVERIFY(window.infoLine2Label->text().isEmpty());

    const QList<QWidget *> expected = {status,
                                       window.autoscaleLabel,
                                       window.autoscaleButton,
                                       window.identifyLabel,
                                       window.identifyButton,
                                       window.startSingleButton,
                                       window.startContButton,
                                       window.resetButton,
                                       window.whatsThisButton,
                                       window.aboutButton,
                                       window.closeButton};
    QCOMPARE(widgets, expected);

    // The remaining six exist but stay hidden until a derived panel shows them.
    const QList<QWidget *> shown = {status, window.resetButton, window.whatsThisButton,
                                    window.aboutButton, window.closeButton};
    // One loop checks both directions: widgets in the list must be visible, and the others must
    // not be.
    for (QWidget *w : expected)
        QCOMPARE(w->isVisible(), shown.contains(w));

    QCOMPARE(window.autoscaleLabel->text(), QStringLiteral("Autoscale"));
    QCOMPARE(window.autoscaleLabel->alignment(), Qt::AlignCenter);
    QCOMPARE(window.autoscaleButton->text(), QStringLiteral("ON"));
    QVERIFY(window.autoscaleButton->isCheckable() && window.autoscaleButton->isChecked());
    QCOMPARE(window.identifyLabel->text(), QStringLiteral("Identify"));
    QCOMPARE(window.identifyLabel->alignment(), Qt::AlignCenter);
    QCOMPARE(window.identifyButton->text(), QStringLiteral("OFF"));
    QVERIFY(window.identifyButton->isCheckable() && !window.identifyButton->isChecked());
    QVERIFY(window.startSingleButton->text().isEmpty());
    QVERIFY(window.startContButton->text().isEmpty());
    QVERIFY(window.startSingleButton->isCheckable() && window.startContButton->isCheckable());
    QCOMPARE(window.resetButton->text(), QStringLiteral("Reset Device"));
    QVERIFY(window.whatsThisButton->text().isEmpty());
    // The same size as the question-mark picture, 17 rows of 20 pixels, so the icon is shown
    // unscaled.
    QCOMPARE(window.whatsThisButton->iconSize(), QSize(20, 17));
    QCOMPARE(window.aboutButton->text(), QStringLiteral("About"));
    QCOMPARE(window.closeButton->text(), QStringLiteral("Close"));
    // A derived panel can bring every row of the column on screen.
    window.showAutoscale(true);
    window.showIdentify(true);
    window.startSingleButton->show();
    window.startContButton->show();
    for (QWidget *w : expected)
        QVERIFY(w->isVisible());

    // Qt 6 has no Plastique style of its own; without a plugin offering it, Fusion stands in.
    const QString style = QApplication::style()->name().toLower();
    QVERIFY2(style == QLatin1String("plastique") || style == QLatin1String("fusion"),
             qPrintable(style));
    QVERIFY(window.windowTitle().isEmpty());
    QVERIFY(window.isWindow());
    QCOMPARE(window.parentWidget(), nullptr);
    QVERIFY(window.useCentralArea);
}

void tst_app::helpTexts_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("whatsThis");
    QTest::addColumn<QString>("toolTip");

    // Shared by both columns of the continuous start row, as its help and its tooltip are the same
    // text.
    const QString cont = QStringLiteral(
        "<html>Starts the repetitive data acquisition (or continuous data acquisition, when file "
        "storage option is turned on)</html>");
    QTest::newRow("Active LED, with its line break")
        << "activeLed"
        << "Green light means that the Soft Front Panel works\nin Real (not Demo) mode."
        << QString();
    QTest::newRow("Autoscale toggle copies into its tooltip")
        << "autoscaleButton"
        << "Enables/disables plot autorescale feature"
        << "Enables/disables plot autorescale feature";
    QTest::newRow("Identify toggle copies into its tooltip")
        << "identifyButton"
        << "Enables/disables visual identification mechanism"
        << "Enables/disables visual identification mechanism";
    QTest::newRow("single-shot start, lower case at construction")
        << "startSingleButton"
        << "Starts the single-shot data acquisition"
        << "Starts the single-shot data acquisition";
    QTest::newRow("continuous start, HTML") << "startContButton" << cont << cont;
    QTest::newRow("Reset Device has no help") << "resetButton" << QString() << QString();
    QTest::newRow("what's-this button has no tooltip")
        << "whatsThisButton"
        << "Show on-line help for Instrument Soft Front Panel components" << QString();
    QTest::newRow("About, the word in quotes") << "aboutButton"
                                               << "Displays \"About\" panel" << QString();
    QTest::newRow("Close") << "closeButton"
                           << "Close main panel and terminates program" << QString();
}

// The rows name widgets by object name, so renaming one in the window breaks the lookup here. An
// empty QString in the table means that no text is set.
void tst_app::helpTexts()
{
    QFETCH(QString, widget);
    TestWindow window;
    auto *w = window.findChild<QWidget *>(widget);
    QVERIFY(w);
    QTEST(w->whatsThis(), "whatsThis");
    QTEST(w->toolTip(), "toolTip");
}

// One even and one odd height, because the layout uses half the font height: 14 gives 7 exactly,
// and 15 also gives 7 by integer division. Only the odd row tells rounding down from rounding up.
void tst_app::spacingAndMarginsFollowTheFont_data()
{
    QTest::addColumn<int>("h");
    QTest::newRow("even font height 14") << 14;
    QTest::newRow("odd font height 15: half rounds down") << 15;
}

void tst_app::spacingAndMarginsFollowTheFont()
{
    QFETCH(int, h);
    const int size = pixelSizeForHeight(h);
    // A result of 0 means that no pixel size yields this height. The row is then skipped and not
    // failed, because it depends on the installed fonts.
    if (!size)
        QSKIP("no font of that height on this system");
    QFont font = QApplication::font();
    font.setPixelSize(size);
    // Must come before the window is built, since the spacing under test is worked out from the
    // font the window starts with.
    QApplication::setFont(font);
    const int k = h / 2;

    // Measured on the shown window at its smallest size, as the user sees it: gaps between the
    // widgets of a line height h, or half of it (k, rounded down).
    TestWindow window;
    // Confirms that the font really took effect. Without this, a substituted font would show up as
    // a string of puzzling off-by-some failures below.
    QCOMPARE(window.fontMetrics().height(), h);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The request is far too small on purpose: the layout holds the window at its minimum, which
    // takes the slack out of the stretches. The events are then processed so that the child
    // positions are final before they are measured.
    window.resize(1, 1);
    QCoreApplication::processEvents();
    QCOMPARE(window.size(), window.minimumSizeHint());
    // Gives a widget's rectangle in window coordinates, whatever its nesting. QRect's right() and
    // bottom() name the last pixel inside, which is why the sums below add 1: a logo 86 wide at x
    // 0 has right() 85, and its neighbour starts at 86.
    auto at = [&window](const QWidget *w) {
        return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    };
    // The maker's logo has no member of its own, so it is reached through the layout: the first
    // item of the window is the logo bar, and the first item of that is the picture.
    auto *makerLogo =
        qobject_cast<QLabel *>(window.layout()->itemAt(0)->layout()->itemAt(0)->widget());
    QVERIFY(makerLogo);
    const QRect logo = at(makerLogo);
    const QRect title = at(window.titleLabel);
    const QRect central = at(window.centralArea);
    // The status box has no member either, but it is the parent of the lamp inside it.
    QWidget *statusGroup = window.activeLed->parentWidget();
    const QRect status = at(statusGroup);

    // The logo bar touches the window's top left corner, its pictures without a gap.
    QCOMPARE(logo.topLeft(), QPoint(0, 0));
    QCOMPARE(title.left(), logo.right() + 1);
    QCOMPARE(at(window.interfaceLogoLabel).left(), title.right() + 1);
    QCOMPARE(at(window.interfaceLogoLabel).right(), window.width() - 1);
    // Below it, after h: the central area k from the left and bottom edges, the column h to its
    // right and k from the right edge.
    QCOMPARE(central.top(), title.bottom() + 1 + h);
    QCOMPARE(central.left(), k);
    QCOMPARE(central.bottom(), window.height() - 1 - k);
    QCOMPARE(status.top(), central.top());
    QCOMPARE(status.left(), central.right() + 1 + h);
    QCOMPARE(status.right(), window.width() - 1 - k);

    // The column reads top to bottom without overlap: status box, Reset Device, then the three
    // common buttons k apart, the last 2k above the bottom edge (the column's margin and the
    // body's).
    const QList<QWidget *> column{statusGroup, window.resetButton, window.whatsThisButton,
                                  window.aboutButton, window.closeButton};
    // Only a lower bound, because a stretch between two widgets may add to the gap. Left and right
    // edges must match exactly, so the column stays one straight block.
    for (int i = 1; i < column.size(); ++i) {
        QVERIFY2(at(column[i]).top() >= at(column[i - 1]).bottom() + 1 + k,
                 qPrintable(column[i]->objectName()));
        QCOMPARE(at(column[i]).left(), status.left());
        QCOMPARE(at(column[i]).right(), status.right());
    }
    // Exact here, since no stretch lies between the last three buttons.
    QCOMPARE(at(window.aboutButton).top(), at(window.whatsThisButton).bottom() + 1 + k);
    QCOMPARE(at(window.closeButton).top(), at(window.aboutButton).bottom() + 1 + k);
    // With h at 15, k is 7 and the margin is 14 pixels, so the button's last row is 15 less than
    // the window height.
    QCOMPARE(at(window.closeButton).bottom(), window.height() - 1 - 2 * k);
    // Inside the status box the lines stand h apart.
    QCOMPARE(at(window.infoLine1Label).top(), at(window.activeLed).bottom() + 1 + h);
    QCOMPARE(at(window.infoLine2Label).top(), at(window.infoLine1Label).bottom() + 1 + h);
}

void tst_app::logoBar()
{
    TestWindow window;
    QLayout *logoBar = window.layout()->itemAt(0)->layout();
    QCOMPARE(logoBar->count(), 3);
    auto *makerLogo = qobject_cast<QLabel *>(logoBar->itemAt(0)->widget());
    QVERIFY(makerLogo);
    // The sizes can only be checked when the pictures are built into the program, so a build
    // without them still tests the arrangement of the bar. lxiLogo() is stricter and fails without
    // its resources.
    if (!QPixmap(QStringLiteral(":/quarnel-logo.bmp")).isNull()) {
        QCOMPARE(makerLogo->pixmap().size(), QSize(86, 84));
        QCOMPARE(window.interfaceLogoLabel->pixmap().size(), QSize(146, 84));
    }
    QCOMPARE(logoBar->itemAt(1)->widget(), window.titleLabel);
    QCOMPARE(logoBar->itemAt(2)->widget(), window.interfaceLogoLabel);
    QVERIFY(window.titleLabel->text().isEmpty());
    QCOMPARE(
        window.titleLabel->styleSheet(),
        QStringLiteral("QLabel { background-color: #1a2c5e; color: #ffffff; font: bold 20px}"));
    QCOMPARE(window.titleLabel->alignment(), Qt::AlignCenter);
    // The title takes up the spare width, which keeps the two logos at the outer edges.
    QCOMPARE(window.titleLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(window.titleLabel->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    // The markup must arrive in the label unchanged, as panels use it for bold text and line
    // breaks.
    window.setTitle(QStringLiteral("<b>Korvane 4716</b><br>VXI0::1::INSTR"));
    QCOMPARE(window.titleLabel->text(), QStringLiteral("<b>Korvane 4716</b><br>VXI0::1::INSTR"));
}

// Compares the picture twice, first as the static function returns it and then as the window
// carries it, so a failure shows whether the drawing or the setting of the icon is at fault.
void tst_app::windowIcon()
{
    const QStringList rows = {
        "########....aaa.", "#########..aaaaa", "##########.aaaaa", "#########..aaaaa",
        "########....aaa.", "................", ".bbb....########", "bbbbb..#########",
        "bbbbb.##########", "bbbbb..#########", ".bbb....########", "................",
        "c..cc.cc.c.cc.cc", "cc.cc.c..c.cc.c.", "cc.cc..c.c.c..c.", "cc.cc.cc.c.cc.cc"};
    const QHash<QChar, QRgb> colours = {{QLatin1Char('c'), 0xffffff},
                                        {QLatin1Char('b'), 0x0000ff},
                                        {QLatin1Char('#'), 0x808080},
                                        {QLatin1Char('a'), 0xff0000}};
    compareToRows(asArgb(qx2150fp_app::windowIconPixmap()), rows, colours);
    TestWindow window;
    compareToRows(
        window.windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), rows,
        colours);
}

// The same two-stage comparison for the question-mark arrow. The icon is requested at 20 by 17,
// its own size, to get the pixels unscaled.
void tst_app::whatsThisIcon()
{
    const QStringList rows = {
        "#...................", "##..................", "#a#..........#####..",
        "#aa#........##...##.", "#aaa#......###...###", "#aaaa#.....###...###",
        "#aaaaa#....###...###", "#aaaaaa#........###.", "#aaaaaaa#......###..",
        "#aaaaaaaa#....###...", "#aaaaa#####...###...", "#aa#aa#.......###...",
        "#a#.#aa#............", "##..#aa#......###...", "#....#aa#.....###...",
        ".....#aa#.....###...", "......##............"};
    const QHash<QChar, QRgb> colours = {{QLatin1Char('#'), 0x000000}, {QLatin1Char('a'), 0xffffff}};
    compareToRows(asArgb(qx2150fp_app::whatsThisPixmap()), rows, colours);
    TestWindow window;
    compareToRows(window.whatsThisButton->icon().pixmap(20, 17).toImage().convertToFormat(
                      QImage::Format_ARGB32),
                  rows, colours);
}

void tst_app::startAndStopIcons()
{
    // Expected pictures from the rules: triangles of min(r, 11 - r) + 1 pixels per row.
    auto triangles = [](QList<int> columns) {
        QStringList rows;
        for (int r = 0; r < 12; ++r) {
            QString row(12, QLatin1Char('.'));
            for (int c : columns)
                for (int i = 0; i < qMin(r, 11 - r) + 1; ++i)
                    row[c + i] = QLatin1Char('g');
            rows << row;
        }
        return rows;
    };
    // A solid block over the full width in rows 1 to 10, with the first and last rows transparent.
    QStringList stop(12, QString(12, QLatin1Char('r')));
    stop[0] = stop[11] = QString(12, QLatin1Char('.'));
    const QHash<QChar, QRgb> colours = {{QLatin1Char('g'), 0x008000}, {QLatin1Char('r'), 0x800000}};
    // One triangle starting at column 2 reaches column 7 at its widest. The pair at 0 and 6 fills
    // columns 0 to 5 and 6 to 11, so the two meet in the middle rows without overlapping and stay
    // inside the 12 columns.
    compareToRows(asArgb(qx2150fp_app::startSinglePixmap()), triangles({2}), colours);
    compareToRows(asArgb(qx2150fp_app::startContPixmap()), triangles({0, 6}), colours);
    compareToRows(asArgb(qx2150fp_app::stopPixmap()), stop, colours);

    TestWindow window;
    // A new window shows the start pictures on both buttons, not the stop picture.
    QCOMPARE(iconImage(window.startSingleButton), asArgb(qx2150fp_app::startSinglePixmap()));
    QCOMPARE(iconImage(window.startContButton), asArgb(qx2150fp_app::startContPixmap()));
}

void tst_app::whatsThisButtonEntersWhatsThisMode()
{
    TestWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    window.whatsThisButton->click();
    QVERIFY(QWhatsThis::inWhatsThisMode());
    // Leaves the mode so that the next check proves enterWIT() itself, and not what remains of the
    // button click.
    QWhatsThis::leaveWhatsThisMode();
    window.enterWIT();
    QVERIFY(QWhatsThis::inWhatsThisMode());
}

// Both lines follow the same rules, so one test body runs once for each of them.
void tst_app::infoLines_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("first line") << 1;
    QTest::newRow("second line") << 2;
}

void tst_app::infoLines()
{
    QFETCH(int, line);
    TestWindow window;
    // The line not being set is kept at hand too, to show at the end that it was left alone.
    QLabel *label = line == 1 ? window.infoLine1Label : window.infoLine2Label;
    QLabel *other = line == 1 ? window.infoLine2Label : window.infoLine1Label;
    // Hides the choice between the two setters, so the steps below read the same for either line.
    auto set = [&](const QString &text, const QString &help) {
        if (line == 1)
            window.setInfoLine1(text, help);
        else
            window.setInfoLine2(text, help);
    };
    set(QStringLiteral("Slot 3"), QStringLiteral("The carrier's slot"));
    QCOMPARE(label->text(), QStringLiteral("Slot 3"));
    QCOMPARE(label->whatsThis(), QStringLiteral("The carrier's slot"));
    set(QStringLiteral("Slot 4"), QString());
    QCOMPARE(label->text(), QStringLiteral("Slot 4"));
    // A null help text means no change: the help from the first call stays while the text moves on
    // to Slot 4.
    QCOMPARE(label->whatsThis(), QStringLiteral("The carrier's slot"));
    set(QString(), QStringLiteral("other help"));
    // The text has no such exception. A null text clears the line, and the help given with it is
    // still taken over.
    QVERIFY(label->text().isEmpty());
    QCOMPARE(label->whatsThis(), QStringLiteral("other help"));
    QVERIFY(other->text().isEmpty());
    QVERIFY(other->whatsThis().isEmpty());
}

// The info lines may show names that come from outside the panel, so tags must appear as typed and
// not be interpreted.
void tst_app::infoLinesShowPlainText()
{
    TestWindow window;
    window.setInfoLine1(QStringLiteral("<b>inst0</b>"), QString());
    window.setInfoLine2(QStringLiteral("<i>x</i>"), QString());
    QCOMPARE(window.infoLine1Label->textFormat(), Qt::PlainText);
    QCOMPARE(window.infoLine2Label->textFormat(), Qt::PlainText);
    // Shown as the characters: the plain text needs more room than the bold word alone.
    const QFontMetrics fm(window.infoLine1Label->font());
    // Interpreted as markup, the label would need room for the word inst0 only. A hint at least as
    // wide as the whole string shows that the tags are drawn.
    QCOMPARE(window.infoLine1Label->sizeHint().width() >=
                 fm.horizontalAdvance(QStringLiteral("<b>inst0</b>")),
             true);
}

void tst_app::demoModeDrivesTheActiveLed()
{
    TestWindow window;
    // The lamp starts unlit, so a panel shows demo mode until setDemoMode(false) is called.
    QCOMPARE(window.activeLed->value(), 0);
    window.setDemoMode(false);
    QCOMPARE(window.activeLed->value(), 1);
    window.setDemoMode(true);
    QCOMPARE(window.activeLed->value(), 0);
    // Unlit shows the window colour: magenta stood for "no off colour of its own".
    QCOMPARE(window.activeLed->offColor(), window.activeLed->palette().color(QPalette::Window));
}

void tst_app::lxiLogo()
{
    const QPixmap vxi(QStringLiteral(":/vxi-logo.bmp"));
    const QPixmap lxi(QStringLiteral(":/lxi-logo.bmp"));
    // The size checks below would mean nothing with null pictures, so a missing resource is
    // reported by name first.
    QVERIFY2(!vxi.isNull() && !lxi.isNull(), "the logo resources are missing from the program");
    TestWindow window;
    // False on a fresh window leaves the picture set by the constructor, 146 pixels wide.
    window.setLxiLogo(false);
    QCOMPARE(window.interfaceLogoLabel->pixmap().size(), vxi.size());
    QCOMPARE(vxi.size(), QSize(146, 84));
    QCOMPARE(lxi.size(), QSize(121, 84));
    window.setLxiLogo(true);
    QCOMPARE(window.interfaceLogoLabel->pixmap().size(), QSize(121, 84));
    window.setLxiLogo(false);
    // The switch works one way only: after true, a call with false does not bring the first logo
    // back, so the width stays 121.
    QCOMPARE(window.interfaceLogoLabel->pixmap().size(), QSize(121, 84));
}

// The normal case after construction, when useCentralArea is true: the panel's layout goes inside
// the central area and the window's own layout, with logo bar and column, is not replaced.
void tst_app::panelLayoutGoesToTheCentralArea()
{
    TestWindow window;
    QLayout *before = window.layout();
    auto *panel = new QVBoxLayout;
    window.setPanelLayout(panel);
    QCOMPARE(window.centralArea->layout(), panel);
    QCOMPARE(window.layout(), before);
}

void tst_app::panelLayoutDuringConstructionGoesOnTheWindow()
{
    TestWindow window;
    // QWidget accepts a new layout only when it has none, so the existing one has to go first.
    // Deleting a layout leaves its widgets alive, which is why centralArea can still be asked
    // below.
    delete window.layout();
    // Recreates the state in which a layout belongs on the window itself. setPanelLayout() chooses
    // its target by this flag.
    window.useCentralArea = false;
    auto *panel = new QVBoxLayout;
    window.setPanelLayout(panel);
    QCOMPARE(window.layout(), panel);
    QCOMPARE(window.centralArea->layout(), nullptr);
}

// Showing a row affects its label and its button together. Showing the Autoscale row also resizes
// the window, which hiding it does not.
void tst_app::autoscaleAndIdentifyRows()
{
    TestWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Starts from another size than 800 by 600, as otherwise the size check after
    // showAutoscale(true) would pass without any resize.
    window.resize(window.minimumSize());
    const QSize small = window.size();
    QVERIFY(small != QSize(800, 600));

    window.showIdentify(true);
    QVERIFY(window.identifyLabel->isVisible() && window.identifyButton->isVisible());
    window.showIdentify(false);
    QVERIFY(!window.identifyLabel->isVisible() && !window.identifyButton->isVisible());

    window.showAutoscale(true);
    QVERIFY(window.autoscaleLabel->isVisible() && window.autoscaleButton->isVisible());
    QCOMPARE(window.size(), QSize(800, 600));
    window.resize(700, 500);
    // The size is read back and not assumed to be 700 by 500, because the layout's minimum may
    // hold it larger.
    const QSize kept = window.size();
    window.showAutoscale(false);
    QVERIFY(!window.autoscaleLabel->isVisible() && !window.autoscaleButton->isVisible());
    QCOMPARE(window.size(), kept);
}

// Each row gives the text and state after the first and the second toggle. Two are needed to see
// both texts, as the buttons start from opposite states.
void tst_app::toggles_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<bool>("firstState");
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<bool>("secondState");
    QTest::newRow("Autoscale starts ON: OFF then ON") << "autoscaleButton"
                                                      << "OFF" << false << "ON" << true;
    QTest::newRow("Identify starts OFF: ON then OFF") << "identifyButton"
                                                      << "ON" << true << "OFF" << false;
}

void tst_app::toggles()
{
    QFETCH(QString, button);
    TestWindow window;
    auto *b = window.findChild<QPushButton *>(button);
    QVERIFY(b);
    // The spies are connected after construction and before the first toggle, so they count only
    // what the test causes.
    QSignalSpy autoscale(&window, &qx2150fp_app::autoscaleToggled);
    QSignalSpy ident(&window, &qx2150fp_app::identToggled);
    // Both signals are watched in each row, and the references say which one this button should
    // send. The other must stay silent to the end, which would catch crossed connections.
    QSignalSpy &mine = b == window.autoscaleButton ? autoscale : ident;
    QSignalSpy &theirs = b == window.autoscaleButton ? ident : autoscale;

    b->toggle();
    QTEST(b->text(), "firstText");
    QCOMPARE(mine.size(), 1);
    // The signal carries the new state, so its argument must agree with the text just checked.
    QTEST(mine.at(0).at(0).toBool(), "firstState");
    b->toggle();
    QTEST(b->text(), "secondText");
    QCOMPARE(mine.size(), 2);
    QTEST(mine.at(1).at(0).toBool(), "secondState");
    QCOMPARE(theirs.size(), 0);
}

// The reset button is a plain push button, so one click means one signal without a state.
void tst_app::resetButtonEmitsResetPressed()
{
    TestWindow window;
    QSignalSpy reset(&window, &qx2150fp_app::resetPressed);
    window.resetButton->click();
    QCOMPARE(reset.size(), 1);
}

// Both ways of closing must ask the same question. Escape has its own row because it dismisses the
// box without pressing a button, and must count as No.
void tst_app::closeConfirmation_data()
{
    QTest::addColumn<QString>("how");    // how the window is asked to close
    QTest::addColumn<QString>("answer"); // Yes, No or Escape
    QTest::addColumn<bool>("closes");
    QTest::newRow("Close button, No keeps the window") << "button"
                                                       << "No" << false;
    QTest::newRow("Close button, Yes closes") << "button"
                                              << "Yes" << true;
    QTest::newRow("window close, No keeps the window") << "window"
                                                       << "No" << false;
    QTest::newRow("window close, Escape keeps the window") << "window"
                                                           << "Escape" << false;
    QTest::newRow("window close, Yes closes") << "window"
                                              << "Yes" << true;
}

void tst_app::closeConfirmation()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    TestWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Copied out while the box is open and compared afterwards, since the box may be gone by then.
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalAnswerer answerer;
    // The answer has to be arranged before the window is asked to close, because a modal question
    // box holds up the call that opened it until it is answered.
    answerer.then([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // A failure here leaves only the lambda. The test still fails clearly, as the title and
        // text stay empty for the comparisons below.
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        icon = box->icon();
        // With Yes and No as the only buttons, QMessageBox treats No as its escape button, so the
        // key gives the same result as a refusal.
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)
                ->click();
    });
    if (how == QLatin1String("button"))
        window.closeButton->click();
    else
        window.close();
    // Waits until the arranged answer has been used up. If no box ever appears, this times out
    // instead of letting the test pass without a question.
    QTRY_COMPARE(answerer.pending(), 0);
    QCoreApplication::processEvents();

    QCOMPARE(title, QStringLiteral("Korvane  SFP"));
    QCOMPARE(text, QStringLiteral("Do you really want to exit?"));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(icon, QMessageBox::Question);
    QFETCH(bool, closes);
    // A window that was closed is hidden, so visibility tells the two outcomes apart.
    QCOMPARE(window.isVisible(), !closes);
}

// Sizes are given relative to the available area, so the rows hold on any screen. Minus half the
// extra is the expected position: -200 gives x 100, -201 also gives 100, 5 gives -2 and 7 gives
// -3, since integer division cuts towards zero.
void tst_app::centerOnScreen_data()
{
    QTest::addColumn<int>("extraWidth"); // window width minus the available width
    QTest::addColumn<int>("extraHeight");
    QTest::newRow("smaller window, even differences") << -200 << -100;
    QTest::newRow("odd differences truncate") << -201 << -101;
    QTest::newRow("five wider than the area: x is -2") << 5 << -100;
    QTest::newRow("taller than the area: negative y") << -100 << 7;
    QTest::newRow("exactly the area") << 0 << 0;
}

void tst_app::centerOnScreen()
{
    QFETCH(int, extraWidth);
    QFETCH(int, extraHeight);
    QScreen *screen = QGuiApplication::screens().value(0);
    QVERIFY(screen);
    const QRect area = screen->availableGeometry();
    // A bare widget that is never shown, so no window manager can move or resize it between the
    // call and the check. The function is called with a leading :: because this test has the same
    // name and would hide it.
    QWidget window;
    window.resize(area.width() + extraWidth, area.height() + extraHeight);
    const QSize size = window.size();
    ::centerOnScreen(&window);
    // Centring may move the window but must not shrink it, even when it is larger than the area.
    QCOMPARE(window.size(), size);
    QCOMPARE(window.geometry().topLeft(), QPoint(-extraWidth / 2, -extraHeight / 2));
}

void tst_app::constructorCentresTheWindow()
{
    // Not shown either, so the position read here is the one the constructor chose for the size it
    // ended with.
    TestWindow window;
    const QRect area = QGuiApplication::screens().value(0)->availableGeometry();
    QCOMPARE(window.geometry().topLeft(),
             QPoint((area.width() - window.width()) / 2, (area.height() - window.height()) / 2));
}

// Supplies main() with a QApplication, which must exist before a widget can be made. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(tst_app)
#include "tst_app.moc"
