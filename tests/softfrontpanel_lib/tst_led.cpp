// The indicator lamp: construction colours, size hint, the repaint-only-on-change rule, toggling,
// and what the paint routine draws below and from a 10-pixel font.
#include <QtTest>

#include <QFontDatabase>

#include "fontheight.h"

#include "qx2150fp_led.h"

namespace {

// One step of a setter sequence, written "value:4", "on:#ff0000", "off:#00ff00", "label:x" or
// "toggle".
void apply(qx2150fp_led &led, const QString &step)
{
    // Takes everything after the first colon, so "on:#ff0000" yields "#ff0000" and the bare word
    // "toggle" yields an empty string.
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (step.startsWith(QLatin1String("value:")))
        led.setValue(arg.toInt());
    else if (step.startsWith(QLatin1String("on:")))
        led.setOnColor(QColor(arg));
    else if (step.startsWith(QLatin1String("off:")))
        led.setOffColor(QColor(arg));
    else if (step.startsWith(QLatin1String("label:")))
        led.setLabel(arg);
    else if (step == QLatin1String("toggle"))
        led.toggleValue();
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// The LED drawn at its minimum size with a font `h` pixels high, red when lit.
QImage render(int h, int value, int extraWidth = 0, const QString &label = QString())
{
    // The label defaults to empty, which leaves the lamp as the only thing drawn. Callers check
    // pixelSizeForHeight(h) first, because 0 means that no font of that height exists.
    qx2150fp_led led(label, Qt::red, Qt::magenta, nullptr);
    QFont font = led.font();
    font.setPixelSize(pixelSizeForHeight(h));
    led.setFont(font);
    led.setValue(value);
    // The size is taken after the font is set, since the minimum size hint follows the font
    // height. extraWidth widens the widget beyond the hint, so the centring can be measured.
    led.resize(led.minimumSizeHint() + QSize(extraWidth, 0));
    // grab() paints the widget into a pixmap without showing it, so the drawing tests need no
    // exposed window.
    return led.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool isRed(QRgb p)
{
    // The limits leave room for slight colour deviations but reject pixels strongly blended with
    // the outline or bezel.
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Longest run of red pixels in row y, with its first column.
QPair<int, int> redRun(const QImage &image, int y)
{
    // A row without red returns {0, -1}, because best and bestStart are then never updated.
    int best = 0, bestStart = -1, run = 0;
    for (int x = 0; x < image.width(); ++x) {
        run = isRed(image.pixel(x, y)) ? run + 1 : 0;
        // The strict comparison keeps the leftmost of equally long runs. For red in columns 4 to
        // 8, the last update comes at x = 8 with run = 5, which gives the start 8 - 5 + 1 = 4.
        if (run > best) {
            best = run;
            bestStart = x - run + 1;
        }
    }
    return {best, bestStart};
}

int lightness(QRgb p)
{
    return QColor(p).lightness();
}

} // namespace

// A slot ending in _data fills the rows for the test of the same name, which then runs once per
// row and reads them with QFETCH or QTEST. The drawing tests look at grabbed images, while the
// repaint test counts paints on a window that is really shown.
class tst_led : public QObject
{
    Q_OBJECT

private slots:
    void colourConstructor_data();
    void colourConstructor();
    void nameConstructor_data();
    void nameConstructor();
    void minimumSizeHint_data();
    void minimumSizeHint();
    void repaintsOnlyOnChange_data();
    void repaintsOnlyOnChange();
    void setLabelKeepsTheSize();
    void toggleValue_data();
    void toggleValue();
    void discBelowTenPixels();
    void bezelFromTenPixels_data();
    void bezelFromTenPixels();
    void widerWidgetCentresTheLamp();
    void offColours();
    void labelIsDrawn();
    void captionsAreNotCut_data();
    void captionsAreNotCut();
};

void tst_led::colourConstructor_data()
{
    QTest::addColumn<QColor>("off");
    QTest::addColumn<bool>("becomesWindow");
    QTest::newRow("magenta stands for the window colour") << QColor(Qt::magenta) << true;
    // This differs from magenta by one step of blue, so it proves that only the exact colour is
    // replaced.
    QTest::newRow("a near-magenta is used as given") << QColor(0xff, 0x00, 0xfe) << false;
    QTest::newRow("black is used as given") << QColor(Qt::black) << false;
}

void tst_led::colourConstructor()
{
    QFETCH(QColor, off);
    QFETCH(bool, becomesWindow);
    QWidget parent;
    QPalette palette = parent.palette();
    // An unusual window colour on the parent shows that the lamp takes it from the palette it
    // inherits. It has to be in place before the lamp is built, because the off colour is read
    // back without any further call.
    palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    parent.setPalette(palette);
    qx2150fp_led led(QStringLiteral("Active"), Qt::green, off, &parent);
    QCOMPARE(led.value(), 0);
    QCOMPARE(led.label(), QStringLiteral("Active"));
    QCOMPARE(led.onColor(), QColor(Qt::green));
    QCOMPARE(led.offColor(), becomesWindow ? QColor(0x12, 0x34, 0x56) : off);
    QCOMPARE(led.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(led.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
}

void tst_led::nameConstructor_data()
{
    QTest::addColumn<QByteArray>("name");
    // constData() of a null QByteArray still returns a valid pointer to an empty string, so this
    // separate flag is needed to hand the constructor a real null pointer.
    QTest::addColumn<bool>("null");
    QTest::addColumn<QColor>("on");
    QTest::newRow("hash and six digits") << QByteArray("#00ff7f") << false << QColor(0, 255, 127);
    QTest::newRow("named colour") << QByteArray("blue") << false << QColor(Qt::blue);
    QTest::newRow("null name gives #FF0000") << QByteArray() << true << QColor(255, 0, 0);
}

void tst_led::nameConstructor()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, null);
    qx2150fp_led led(QStringLiteral("x"), null ? nullptr : name.constData());
    QTEST(led.onColor(), "on");
    // This constructor is given no off colour, so the lamp must fall back to the window colour of
    // its palette.
    QCOMPARE(led.offColor(), led.palette().color(QPalette::Window));
    QCOMPARE(led.value(), 0);
}

void tst_led::minimumSizeHint_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("h");
    QTest::newRow("Active, even font height") << "Active" << 14;
    QTest::newRow("Active, odd font height") << "Active" << 13;
    QTest::newRow("empty label") << "" << 13;
}

void tst_led::minimumSizeHint()
{
    QFETCH(QString, label);
    QFETCH(int, h);
    const int size = pixelSizeForHeight(h);
    if (!size)
        QSKIP("no font of that height on this system");
    qx2150fp_led led(label, Qt::green, Qt::magenta, nullptr);
    QFont font = led.font();
    font.setPixelSize(size);
    led.setFont(font);
    const QFontMetrics fm(font);
    // Confirms that the chosen pixel size really gives the height h on which the expected sizes
    // below are based.
    QCOMPARE(fm.height(), h);
    // The label starts at 2 + h + h / 2 and keeps its advance (or its ink, when wider) and one
    // column for the antialiased edge.
    const int textWidth =
        label.isEmpty() ? 0 : qMax(fm.horizontalAdvance(label), fm.boundingRect(label).right() + 1);
    // With h = 13 and an empty label the width is 2 + 13 + 6 + 0 + 1 = 22 and the height 15. The
    // odd height matters because h / 2 rounds down.
    QCOMPARE(led.minimumSizeHint(), QSize(2 + h + h / 2 + textWidth + 1, h + 2));
    // The size hint is the toolkit's own, so layouts go by the minimum size hint.
    QCOMPARE(led.sizeHint(), QWidget().sizeHint());
}

void tst_led::repaintsOnlyOnChange_data()
{
    QTest::addColumn<QStringList>("steps");
    // The counts are cumulative from the start of the row, one entry for each step, so a repeated
    // number means that the step caused no repaint.
    QTest::addColumn<QList<int>>("paintsAfterEachStep");
    QTest::addColumn<int>("finalValue");

    using L = QStringList;
    QTest::newRow("4 lights, 4 again nothing, 1 repaints, 0 darkens")
        << L{"value:4", "value:4", "value:1", "value:0"} << QList<int>{1, 1, 2, 3} << 0;
    QTest::newRow("on colour while unlit: stored, no repaint, shown when lit")
        << L{"on:#0000ff", "value:1"} << QList<int>{0, 1} << 1;
    QTest::newRow("on colour while lit repaints")
        << L{"value:1", "on:#0000ff"} << QList<int>{1, 2} << 1;
    // The third step changes the off colour while the lamp is lit. Nothing visible changes, so the
    // count stays at 2.
    QTest::newRow("off colour while unlit repaints, while lit does not")
        << L{"off:#00ff00", "value:1", "off:#ff00ff"} << QList<int>{1, 2, 2} << 1;
    QTest::newRow("same label no repaint, new label repaints")
        << L{"label:Active", "label:Gate"} << QList<int>{0, 1} << 0;
    // The value goes from 4 to 0 and then to 1, not back to 4: toggling does not remember the
    // earlier value.
    QTest::newRow("toggle repaints every time")
        << L{"value:4", "toggle", "toggle"} << QList<int>{1, 2, 3} << 1;
}

void tst_led::repaintsOnlyOnChange()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, paintsAfterEachStep);
    qx2150fp_led led(QStringLiteral("Active"), Qt::green, Qt::magenta, nullptr);
    led.show();
    QVERIFY(QTest::qWaitForWindowExposed(&led));
    // Paints caused by showing the window must be finished before the starting count is read, or
    // they would be charged to the first step.
    QCoreApplication::processEvents();
    const int start = led.paintCount();
    // No event processing between the steps: every repaint counted happened inside the setter.
    for (int i = 0; i < steps.size(); ++i) {
        apply(led, steps[i]);
        QCOMPARE(led.paintCount() - start, paintsAfterEachStep[i]);
    }
    QTEST(led.value(), "finalValue");
    // Handling the pending events now brings out any repaint that a setter only queued, which
    // would push the count past the last expected entry.
    QCoreApplication::processEvents();
    QCOMPARE(led.paintCount() - start, paintsAfterEachStep.last());
}

void tst_led::setLabelKeepsTheSize()
{
    qx2150fp_led led(QStringLiteral("A"), Qt::green, Qt::magenta, nullptr);
    // The widget is sized for the one-letter label, so a setLabel() that resized the lamp would
    // show up as a different size below.
    led.resize(led.minimumSizeHint());
    const QSize before = led.size();
    led.setLabel(QStringLiteral("A much longer label"));
    QCOMPARE(led.size(), before);
    QCOMPARE(led.label(), QStringLiteral("A much longer label"));
}

void tst_led::toggleValue_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("after");
    QTest::newRow("4 becomes 0") << 4 << 0;
    // Any non-zero value counts as lit, negative ones included, so toggling turns it off.
    QTest::newRow("-1 becomes 0") << -1 << 0;
    QTest::newRow("0 becomes 1") << 0 << 1;
}

void tst_led::toggleValue()
{
    QFETCH(int, start);
    qx2150fp_led led(QStringLiteral("x"), Qt::green, Qt::magenta, nullptr);
    // The spy is connected before setValue(), so the zero count below proves that setting a value
    // does not emit valueToggled.
    QSignalSpy toggled(&led, &qx2150fp_led::valueToggled);
    led.setValue(start);
    QCOMPARE(led.value(), start);
    QCOMPARE(toggled.size(), 0);
    led.toggleValue();
    QTEST(led.value(), "after");
    QCOMPARE(toggled.size(), 1);
}

void tst_led::discBelowTenPixels()
{
    if (!pixelSizeForHeight(9))
        QSKIP("no font 9 pixels high on this system");
    // Row 4 is the middle of a 9-pixel lamp, which covers columns 2 to 10.
    const QImage lit = render(9, 1);
    // A filled disc 9 pixels wide at x = 2: the middle row is red right up to its outline.
    const auto run = redRun(lit, 4);
    // Nine columns less one outline pixel on each side leave seven red ones, beginning no later
    // than column 3.
    QVERIFY2(run.first >= 7, qPrintable(QString::number(run.first)));
    QVERIFY(run.second <= 3);
    // Its outline is the window-text pen, darker than the background.
    const QRgb bg = lit.pixel(lit.width() - 1, lit.height() - 1);
    QVERIFY(lightness(lit.pixel(2, 4)) < lightness(bg));
}

void tst_led::bezelFromTenPixels_data()
{
    QTest::addColumn<int>("h");
    QTest::newRow("10 pixels") << 10;
    QTest::newRow("15 pixels") << 15;
}

void tst_led::bezelFromTenPixels()
{
    QFETCH(int, h);
    if (!pixelSizeForHeight(h))
        QSKIP("no font of that height on this system");
    const QImage lit = render(h, 1);
    // The left margin in front of the lamp at its minimum size; the columns sampled below are
    // counted from it.
    const int a = 2;
    const int mid = h / 2;
    // The lamp fills only the inside of the bezel: rectangle a + 3 .. a + h - 3.
    const auto run = redRun(lit, mid);
    // For h = 10 this allows 3 to 6 red pixels and for h = 15 it allows 8 to 11. The range leaves
    // room for antialiased edges, yet a disc filled out to its outline would exceed it.
    QVERIFY2(run.first >= h - 7 && run.first <= h - 4, qPrintable(QString::number(run.first)));
    QVERIFY(run.second >= a + 2);
    QVERIFY(!isRed(lit.pixel(a + 1, mid)));
    // Upper-left of the outer ring light, lower-right dark, against the background.
    const QRgb bg = lit.pixel(lit.width() - 1, lit.height() - 1);
    // The four samples are the outermost pixels at the left, right, top and bottom. For h = 10
    // they are (2, 5), (11, 5), (7, 0) and (7, 9).
    QVERIFY(lightness(lit.pixel(a, mid)) > lightness(bg));
    QVERIFY(lightness(lit.pixel(a + h - 1, mid)) < lightness(bg));
    QVERIFY(lightness(lit.pixel(a + mid, 0)) > lightness(bg));
    QVERIFY(lightness(lit.pixel(a + mid, h - 1)) < lightness(bg));
}

void tst_led::widerWidgetCentresTheLamp()
{
    if (!pixelSizeForHeight(14))
        QSKIP("no font 14 pixels high on this system");
    // Row 7 is the middle of a 14-pixel lamp. Only the start columns are compared, as they show
    // how far the lamp has moved.
    const auto atHint = redRun(render(14, 1), 7);
    const auto wider = redRun(render(14, 1, 10), 7);
    const auto odd = redRun(render(14, 1, 11), 7);
    QCOMPARE(wider.second - atHint.second, 5);
    // Half of 11 spare columns rounds down to 5, so the odd column ends up on the right.
    QCOMPARE(odd.second - atHint.second, 5);
}

void tst_led::offColours()
{
    const int size = pixelSizeForHeight(14);
    if (!size)
        QSKIP("no font 14 pixels high on this system");
    qx2150fp_led led(QString(), Qt::red, Qt::magenta, nullptr);
    QFont font = led.font();
    font.setPixelSize(size);
    led.setFont(font);
    led.resize(led.minimumSizeHint());
    // The middle of a 14-pixel lamp that starts at column 2, away from the bezel and its
    // antialiased edges.
    const QPoint centre(2 + 7, 7);
    const QColor window = led.palette().color(QPalette::Window);
    // Magenta at construction: the unlit lamp is the window colour.
    QCOMPARE(QColor(led.grab().toImage().pixel(centre)), window);
    // Magenta given later is shown as magenta.
    led.setOffColor(Qt::magenta);
    QCOMPARE(QColor(led.grab().toImage().pixel(centre)), QColor(Qt::magenta));
    // Any non-zero value lights the lamp, and the on colour then replaces the magenta set just
    // before.
    led.setValue(3);
    QCOMPARE(QColor(led.grab().toImage().pixel(centre)), QColor(Qt::red));
}

void tst_led::labelIsDrawn()
{
    if (!pixelSizeForHeight(14))
        QSKIP("no font 14 pixels high on this system");
    // Both images show the lamp unlit and of the same size, so they can differ only through the
    // label.
    const QImage with = render(14, 0, 0, QStringLiteral("Active"));
    const QImage empty = render(14, 0, 0);
    // Text starts at a + h + h / 2 = 23; an empty label leaves that area plain.
    auto inked = [](const QImage &img, int from) {
        // Counts the pixels from column `from` to the right edge that differ from the top right
        // corner, which is taken as background.
        int n = 0;
        const QRgb bg = img.pixel(img.width() - 1, 0);
        for (int y = 0; y < img.height(); ++y)
            for (int x = from; x < img.width(); ++x)
                n += img.pixel(x, y) != bg;
        return n;
    };
    // Counting from 22 instead of 23 includes a glyph edge that reaches one column to the left.
    QVERIFY(inked(with, 22) > 10);
    // Left of column 22 the labelled image must hold the lamp alone. Its ink there equals all the
    // ink of the unlabelled image, so an empty label adds nothing anywhere.
    QCOMPARE(inked(with, 0) - inked(with, 22), inked(empty, 0));
}

void tst_led::captionsAreNotCut_data()
{
    QTest::addColumn<QFont>("font");
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        QSKIP("no fonts installed");
    for (const QString &family : families) {
        for (int points : {8, 9, 10, 11, 12, 14}) {
            // Slanted glyphs can reach beyond their advance width, which is where a width computed
            // from the advance alone would cut them.
            for (bool italic : {false, true}) {
                QFont font(family, points);
                font.setItalic(italic);
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 pt%3")
                                             .arg(family)
                                             .arg(points)
                                             .arg(italic ? QStringLiteral(" italic") : QString())))
                    << font;
            }
        }
    }
}

void tst_led::captionsAreNotCut()
{
    QFETCH(QFont, font);
    // Every caption a lamp of the family's panels carries.
    const QStringList captions = {"Active",
                                  "Clock Error",
                                  "Overwrite Error",
                                  "Time Interval Error",
                                  "Pulse Counter Error",
                                  "Limit Reached"};
    for (const QString &caption : captions) {
        qx2150fp_led led(caption, Qt::red, Qt::magenta, nullptr);
        // The font has to be set before the hint is read, because both the height and the text
        // width depend on it.
        led.setFont(font);
        const QSize hint = led.minimumSizeHint();
        // rgb() carries full alpha, as do the pixels of a Format_RGB32 image, so the two can be
        // compared directly.
        const QRgb background = led.palette().color(QPalette::Window).rgb();
        // Counts the non-background pixels at a given width while the height stays at the hint.
        // The two widths compared differ by an even number, so the drawing moves by whole pixels
        // and its antialiasing stays the same.
        auto ink = [&](int width) {
            led.resize(width, hint.height());
            const QImage image = led.grab().toImage().convertToFormat(QImage::Format_RGB32);
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixel(x, y) != background;
            return n;
        };
        // Twenty columns more move the whole drawing ten to the right: whatever the widget at its
        // own size cut off shows up as extra ink.
        QVERIFY2(ink(hint.width()) == ink(hint.width() + 20), qPrintable(caption));
    }
}

QTEST_MAIN(tst_led)
#include "tst_led.moc"
