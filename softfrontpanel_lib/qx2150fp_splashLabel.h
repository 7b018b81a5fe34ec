// The splash picture shared by every front panel of the family: background, title, description,
// copyright line and the card's picture, composed once at start-up.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>

// The 520 x 400 splash picture. Everything happens in the constructor; start-up copies the result
// into its splash screen.
class qx2150fp_splashLabel : public QPixmap
{
public:
    qx2150fp_splashLabel(float scaleFactor, int margin, int modelNumber, bool hexModelNumber,
                         const QString &copyright, const QString &description);
};

// The model number as the title and the card picture's resource name show it: four characters,
// blank-padded on the left, hexadecimal or decimal.
QString splashModelText(int modelNumber, bool hex);

// Descriptions may abbreviate "Function Card"; the splash spells every " FC" out.
QString expandFunctionCardAbbreviation(const QString &description);

// The three bold fonts of the splash derived from `base`: title and description scale with
// `scaleFactor`, the copyright line does not.
struct SplashFonts
{
    QFont title;
    QFont description;
    QFont copyright;
};
SplashFonts splashFonts(const QFont &base, float scaleFactor);
