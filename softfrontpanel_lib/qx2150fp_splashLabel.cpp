// Composition of the splash picture: texts first, then the card picture, from a 520 x 400 BMP if
// the panel has one, else from its 452 x 194 PNG photograph.
#include "qx2150fp_splashLabel.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

// Geometry of the background picture (pixels): the card area and the text area below it.
constexpr int PictureLeft = 67;
constexpr int PictureWidth = 453;
// The text area reaches the lower edge of the picture: 236 + 164 = 400.
constexpr int TextTop = 236;
constexpr int TextAreaHeight = 164;
constexpr int SplashHeight = 400;
constexpr QSize FullSplashSize(520, 400);
constexpr QRect BmpCardArea(67, 38, 453, 199);
constexpr QSize PngCardSize(452, 194);
constexpr QPoint PngCardOrigin(67, 43);

} // namespace

// The text also becomes part of the picture's resource name. Hex digits come out in lower case,
// and a number of fewer than four digits is padded with spaces on the left.
QString splashModelText(int modelNumber, bool hex)
{
    return QStringLiteral("%1").arg(modelNumber, 4, hex ? 16 : 10, QLatin1Char(' '));
}

// The blank before FC is part of the match, so a description that begins with "FC" keeps it there.
QString expandFunctionCardAbbreviation(const QString &description)
{
    QString expanded = description;
    return expanded.replace(QStringLiteral(" FC"), QStringLiteral(" Function Card"),
                            Qt::CaseSensitive);
}

SplashFonts splashFonts(const QFont &base, float scaleFactor)
{
    auto bold = [&base](int pointSize) {
        QFont font = base;
        font.setPointSize(pointSize);
        font.setWeight(QFont::Bold);
        return font;
    };
    return {bold(int(std::floor(18.0 * scaleFactor))), bold(int(std::floor(12.0 * scaleFactor))),
            bold(8)};
}

qx2150fp_splashLabel::qx2150fp_splashLabel(float scaleFactor, int margin, int modelNumber,
                                           bool hexModelNumber, const QString &copyright,
                                           const QString &description)
{
    // The background must be loaded before the painter starts, because the painter draws onto that
    // picture and cannot begin on an empty one.
    load(QStringLiteral(":/fp_splash.png"));
    QPainter painter(this);

    const SplashFonts fonts = splashFonts(painter.font(), scaleFactor);
    const int h1 = QFontMetrics(fonts.title).height();
    const int h3 = QFontMetrics(fonts.copyright).height();
    const int left = PictureLeft + margin;
    const int width = PictureWidth - 2 * margin;
    const QString model = splashModelText(modelNumber, hexModelNumber);

    painter.setFont(fonts.title);
    painter.drawText(QRect(left, TextTop + h1 / 2, width, h1), Qt::AlignCenter,
                     QStringLiteral("Korvane %1").arg(model));
    painter.setFont(fonts.description);
    painter.drawText(QRect(left, TextTop + 2 * h1, width, TextAreaHeight - 2 * h1 - 3 * h3),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, description);
    painter.setFont(fonts.copyright);
    painter.drawText(QRect(left, SplashHeight - 2 * h3, width, h3), Qt::AlignCenter, copyright);

    const QImage bmp(QStringLiteral(":/qx%1fp_splash.bmp").arg(model));
    // A missing or unreadable BMP loads as a null image of size 0 x 0, so it fails this test and
    // the PNG is tried.
    if (bmp.size() == FullSplashSize) {
        // Only the card area is copied from the full-size BMP; drawing all of it would cover the
        // texts painted above.
        painter.drawImage(BmpCardArea, bmp.copy(BmpCardArea));
    } else {
        const QImage png(QStringLiteral(":/qx%1fp_splash.png").arg(model));
        if (png.size() == PngCardSize) {
            painter.drawImage(PngCardOrigin, png);
        } else {
            // Without a picture of the right size the splash keeps its background and texts, and
            // only this message tells of it.
            std::fputs("The size of the image of the device, that is to be used in the splash "
                       "screen, is not as required!!!\n",
                       stdout);
            std::fflush(stdout);
        }
    }
    painter.end();
}
