// How the connection dialogs and the function-card window name the card: the model text and the
// title shared by every box of the connection flow.
#pragma once

#include <QString>

// The model code in lower-case hexadecimal, right-aligned and blank-padded to four characters
// (0x4716 gives "4716").
QString qx2150fp_modelText(qint32 modelCode);
// "Korvane <model text> SFP: Select Function Card".
QString qx2150fp_selectCardTitle(qint32 modelCode);
