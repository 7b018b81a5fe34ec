// The splash picture: texts in their rectangles, the card picture from a full-size BMP or the
// PNG photograph, the message for a picture of the wrong size, and the helpers behind them.
#include <QApplication>
#include <QFontMetrics>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#include "qx2150fp_splashLabel.h"

namespace {

// Renders the splash picture off screen and compares it pixel by pixel with the bare background
// picture. compose() builds the splash while standard output is redirected, so cardPicture() can
// check both the pixels and the printed message, and textsStayInTheirRectangles() can treat each
// differing pixel as ink. The remaining tests call the text and font helpers directly, driven by
// tables. initTestCase() sets the application font first, since the font and layout checks read it
// back.
const QByteArray WrongSizeMessage = "The size of the image of the device, that is to be used in "
                                    "the splash screen, is not as required!!!\n";

// Collects what is written to standard output between construction and finish().
class StdoutCapture
{
public:
    // Flushes first so that text already buffered reaches the real output and not the file. The
    // file must be open before its handle is valid, and the duplicate in m_saved is what finish()
    // later restores.
    StdoutCapture()
    {
        std::fflush(stdout);
        m_file.open();
        m_saved = dup(fileno(stdout));
        dup2(m_file.handle(), fileno(stdout));
    }
    // Restores standard output when the caller never asked for the text.
    ~StdoutCapture() { finish(); }
    // Restores standard output and returns the captured text. Further calls, including the one
    // from the destructor, skip the block because m_saved is -1 and return the same text.
    QByteArray finish()
    {
        if (m_saved >= 0) {
            // Must come before the descriptor is switched back, or text still buffered would go to
            // the real output and be missing from the capture.
            std::fflush(stdout);
            dup2(m_saved, fileno(stdout));
            ::close(m_saved);
            m_saved = -1;
            // The redirected descriptor shares its file position with m_file, so after writing it
            // stands at the end of the text.
            m_file.seek(0);
            m_text = m_file.readAll();
        }
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QByteArray m_text;
};

// The capture is set up before the label is built, so messages printed during construction are
// caught. With a null `printed` they are dropped. The result is in the same pixel format as
// background(), which lets the two be compared with ==.
QImage compose(int model, bool hex, float scale = 1.0f, int margin = 20,
               const QString &copyright = QStringLiteral("Copyright © 2026 Test"),
               const QString &description = QStringLiteral("Two Lines\nOf Description"),
               QByteArray *printed = nullptr)
{
    StdoutCapture capture;
    const QImage image = qx2150fp_splashLabel(scale, margin, model, hex, copyright, description)
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (printed) {
        *printed = capture.finish();
    }
    return image;
}

QImage background()
{
    return QImage(QStringLiteral(":/fp_splash.png")).convertToFormat(QImage::Format_RGB32);
}

// Compares the three colour channels separately, limits included, and ignores alpha.
bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Background blended with a colour of the given alpha, as "source over" draws it.
QRgb over(QRgb dst, QRgb src, int alpha)
{
    // Adding 127 rounds to the nearest value. For example d = 100, s = 0 and alpha = 128 give (0 +
    // 12700 + 127) / 255 = 50.
    auto mix = [alpha](int d, int s) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
    return qRgb(mix(qRed(dst), qRed(src)), mix(qGreen(dst), qGreen(src)),
                mix(qBlue(dst), qBlue(src)));
}

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Yellow = qRgb(255, 255, 0);

// What cardPicture() expects to find in the card area; None also means that the wrong-size message
// is expected.
enum class Picture
{
    None,
    TestPng,
    TestBmp,
    CounterCard
};

} // namespace

// Needed to use Picture as a test data column. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Picture)

class tst_splashlabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void descriptionExpansion_data();
    void descriptionExpansion();
    void modelText_data();
    void modelText();
    void fonts_data();
    void fonts();
    void cardPicture_data();
    void cardPicture();
    void textsStayInTheirRectangles_data();
    void textsStayInTheirRectangles();
};

// Runs once before the other tests, and a failure here stops them. The size check also catches a
// background that did not load, which the pixel loops could not work with.
void tst_splashlabel::initTestCase()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    QCOMPARE(background().size(), QSize(520, 400));
}

void tst_splashlabel::descriptionExpansion_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    QTest::newRow("counter card's text passes unchanged")
        << "8-Channel Counter/Timer/Frequency Meter\nFunction Card"
        << "8-Channel Counter/Timer/Frequency Meter\nFunction Card";
    QTest::newRow("every occurrence replaced") << "Digital FC and Analog FC"
                                               << "Digital Function Card and Analog Function Card";
    QTest::newRow("lower case left alone") << "Digital fc and Fc"
                                           << "Digital fc and Fc";
    // The second FC follows a blank and is replaced although letters come after it, so the
    // trailing "s" stays.
    QTest::newRow("only after a blank") << "FC at start, FCs in a word"
                                        << "FC at start, Function Cards in a word";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_splashlabel::descriptionExpansion()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(expandFunctionCardAbbreviation(description), expected);
}

void tst_splashlabel::modelText_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("expected");
    QTest::newRow("counter card in hex") << 0x4716 << true << "4716";
    // 0x4716 is 18198. Four characters is a minimum width, so the fifth digit is kept.
    QTest::newRow("same number in decimal") << 0x4716 << false << "18198";
    QTest::newRow("short hex padded with blanks") << 0x12 << true << "  12";
    QTest::newRow("hex letters in lower case") << 0xabc << true << " abc";
    QTest::newRow("short decimal padded") << 7 << false << "   7";
}

void tst_splashlabel::modelText()
{
    QFETCH(int, model);
    QFETCH(bool, hex);
    QFETCH(QString, expected);
    QCOMPARE(splashModelText(model, hex), expected);
}

void tst_splashlabel::fonts_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("description");
    QTest::newRow("scale 1") << 1.0f << 18 << 12;
    QTest::newRow("scale 1.5") << 1.5f << 27 << 18;
    // 18 * 1.1 = 19.8 becomes 19 and 12 * 1.1 = 13.2 becomes 13.
    QTest::newRow("fractions dropped") << 1.1f << 19 << 13;
}

void tst_splashlabel::fonts()
{
    QFETCH(float, scale);
    QFETCH(int, title);
    QFETCH(int, description);
    const SplashFonts fonts = splashFonts(QApplication::font(), scale);
    QCOMPARE(fonts.title.pointSize(), title);
    QCOMPARE(fonts.description.pointSize(), description);
    QCOMPARE(fonts.copyright.pointSize(), 8);
    for (const QFont &font : {fonts.title, fonts.description, fonts.copyright}) {
        QCOMPARE(font.weight(), QFont::Bold);
        QCOMPARE(font.family(), QApplication::font().family());
    }
}

void tst_splashlabel::cardPicture_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<Picture>("picture");
    QTest::newRow("PNG alone drawn at (67, 43)") << 0x1234 << true << Picture::TestPng;
    // 0x1235 is 4661 in decimal. This row and the next pass the same number, so only the flag
    // decides whether a picture is found.
    QTest::newRow("decimal name when the hex flag is clear") << 0x1235 << false << Picture::TestPng;
    QTest::newRow("hex name when the flag is set") << 0x1235 << true << Picture::None;
    QTest::newRow("full-size BMP before the PNG") << 0x2345 << true << Picture::TestBmp;
    // Expects no message either: the rejected BMP goes unreported once the PNG fits.
    QTest::newRow("BMP of the wrong size falls back to the PNG")
        << 0x6789 << true << Picture::TestPng;
    QTest::newRow("PNG of 451 x 194") << 0x3456 << true << Picture::None;
    QTest::newRow("BMP and PNG both of the wrong size") << 0x5678 << true << Picture::None;
    QTest::newRow("no picture at all") << 0x9999 << true << Picture::None;
    QTest::newRow("counter card's own photograph") << 0x4716 << true << Picture::CounterCard;
}

void tst_splashlabel::cardPicture()
{
    QFETCH(int, model);
    QFETCH(bool, hex);
    QFETCH(Picture, picture);

    QByteArray printed;
    const QImage splash = compose(model, hex, 1.0f, 20, QStringLiteral("Copyright © 2026"),
                                  QStringLiteral("Test Card"), &printed);
    const QImage plain = background();
    QCOMPARE(splash.size(), QSize(520, 400));
    QCOMPARE(printed, picture == Picture::None ? WrongSizeMessage : QByteArray());

    // A failed check returns from the lambda only, so the calling loop goes on to the next pixel.
    auto expectBackground = [&](int x, int y) {
        QVERIFY2(splash.pixel(x, y) == plain.pixel(x, y),
                 qPrintable(QStringLiteral("(%1, %2) is not background").arg(x).arg(y)));
    };
    switch (picture) {
    case Picture::None:
        // Rows 38 to 235 lie above the text area, which starts at 236, so nothing may be drawn
        // there.
        for (int y = 38; y < 236; ++y) {
            for (int x = 0; x < 520; ++x) {
                expectBackground(x, y);
            }
        }
        break;
    case Picture::TestPng:
        QCOMPARE(splash.pixel(67, 43), Green);
        QCOMPARE(splash.pixel(68, 44), Green);
        // Image pixel (2, 2): the green frame is two pixels wide here and red begins inside it.
        QCOMPARE(splash.pixel(69, 45), Red);
        // The last pixel of a 452 x 194 picture, landing at (518, 236). Any scaling would move it.
        QCOMPARE(splash.pixel(67 + 451, 43 + 193), Yellow); // unscaled
        expectBackground(66, 43);
        expectBackground(67, 42);
        expectBackground(67 + 300, 43 + 20); // transparent part
        // Blue at half opacity must mix with the background below it. The tolerance of 2 allows
        // for rounding in the painting.
        QVERIFY(near(splash.pixel(67 + 100, 43 + 150), over(plain.pixel(167, 193), Blue, 128), 2));
        break;
    case Picture::TestBmp:
        QCOMPARE(splash.pixel(67, 38), Green);
        QCOMPARE(splash.pixel(70, 41), Green);
        QCOMPARE(splash.pixel(71, 42), Blue);
        QCOMPARE(splash.pixel(100, 100), Blue); // not the PNG's red
        // With (67, 38) as the first pixel, this corner makes the copied area 519 - 67 + 1 = 453
        // wide and 236 - 38 + 1 = 199 high.
        QCOMPARE(splash.pixel(519, 236), Green);
        expectBackground(66, 38); // the BMP's magenta border is not copied
        expectBackground(67, 37);
        expectBackground(67, 237);
        break;
    case Picture::CounterCard: {
        const QImage card(QStringLiteral(":/qx4716fp_splash.png"));
        QCOMPARE(card.size(), QSize(452, 194));
        // The centre of the 452 x 194 picture. It must be opaque, as only then does its colour
        // arrive on the splash unblended.
        const QPoint opaque(226, 97);
        QCOMPARE(qAlpha(card.pixel(opaque)), 255);
        QCOMPARE(splash.pixel(QPoint(67, 43) + opaque), card.pixel(opaque) | 0xff000000u);
        expectBackground(66, 43);
        break;
    }
    }
}

void tst_splashlabel::textsStayInTheirRectangles_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("description");
    QTest::newRow("start-up values")
        << 1.0f << 20 << "8-Channel Counter/Timer/Frequency Meter\nFunction Card";
    QTest::newRow("larger fonts, wider margin") << 1.5f << 60 << "Short Text";
}

void tst_splashlabel::textsStayInTheirRectangles()
{
    QFETCH(float, scale);
    QFETCH(int, margin);
    QFETCH(QString, description);

    // Model 0x9999 has no card picture, so only the texts differ from the background.
    const QImage splash =
        compose(0x9999, true, scale, margin, QStringLiteral("Copyright © 2026"), description);
    const QImage plain = background();
    const SplashFonts fonts = splashFonts(QApplication::font(), scale);
    const int h1 = QFontMetrics(fonts.title).height();
    const int h3 = QFontMetrics(fonts.copyright).height();
    const int left = 67 + margin;
    // 453 is what remains of 520 right of column 67. A margin of 20 gives left = 87 and width =
    // 413, so columns 87 to 499.
    const int width = 453 - 2 * margin;
    const QList<QRect> rects = {QRect(left, 236 + h1 / 2, width, h1),
                                QRect(left, 236 + 2 * h1, width, 164 - 2 * h1 - 3 * h3),
                                QRect(left, 400 - 2 * h3, width, h3)};
    // Bounding box of the ink found in each rectangle, in the same order as rects. They start out
    // null, and uniting a null box with a pixel gives just that pixel.
    QList<QRect> inked(rects.size());
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 520; ++x) {
            if (splash.pixel(x, y) == plain.pixel(x, y)) {
                continue;
            }
            const QPoint p(x, y);
            const auto hit = std::find_if(rects.cbegin(), rects.cend(), [p](const QRect &r) {
                // One pixel of slack on each side for glyph edges.
                return r.adjusted(-1, -1, 1, 1).contains(p);
            });
            QVERIFY2(hit != rects.cend(), qPrintable(QStringLiteral("ink outside the text "
                                                                    "rectangles at (%1, %2)")
                                                         .arg(x)
                                                         .arg(y)));
            QRect &box = inked[hit - rects.cbegin()];
            box = box.united(QRect(p, QSize(1, 1)));
        }
    }
    for (int i = 0; i < rects.size(); ++i) {
        QVERIFY2(!inked[i].isEmpty(), qPrintable(QStringLiteral("text %1 not drawn").arg(i)));
        // Centred horizontally (glyph side bearings allow a few pixels).
        const int leftGap = inked[i].left() - rects[i].left();
        // For columns 87 to 499, ink from 150 to 438 leaves gaps of 63 and 61, which differ by 2
        // and pass.
        const int rightGap = rects[i].right() - inked[i].right();
        QVERIFY2(
            qAbs(leftGap - rightGap) <= 4,
            qPrintable(
                QStringLiteral("text %1 not centred: %2 / %3").arg(i).arg(leftGap).arg(rightGap)));
    }
    // The description starts at the top of its rectangle: its first capitals begin where the
    // font's ascent leaves room for them.
    const QFontMetrics metrics(fonts.description);
    // Ascent less capital height is the blank space above a capital in its line. With 15 and 11
    // the ink may start at most 4 + 2 = 6 pixels down, so text centred vertically in a taller
    // rectangle would fail.
    QVERIFY(inked[1].top() - rects[1].top() <= metrics.ascent() - metrics.capHeight() + 2);
}

QTEST_MAIN(tst_splashlabel)
#include "tst_splashlabel.moc"
