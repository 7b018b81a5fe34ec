// The link-like label of the About dialog.
#include "qx2150fp_clickableLabel.h"

clickableLabel::clickableLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setText(QStringLiteral("<u><font color='#22e'>") + text + QStringLiteral("</font></u>"));
    setCursor(Qt::PointingHandCursor);
}

void clickableLabel::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}
