// The toggle button's accessible interface is chosen by its class (qx2150fp_accessibleButton).
#include "qx2150fp_toggleButton.h"

#include "qx2150fp_accessibleButton.h"

qx2150fp_toggleButton::qx2150fp_toggleButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    qx2150fp_accessibleButton::install();
    setCheckable(true);
}
