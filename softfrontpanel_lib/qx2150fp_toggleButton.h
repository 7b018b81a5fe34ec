// A checkable push button that assistive technology toggles with a click, so that a slot hung on
// clicked() runs for a screen-reader user exactly as for a mouse user.
#pragma once

#include <QPushButton>

class qx2150fp_toggleButton : public QPushButton
{
    Q_OBJECT

public:
    explicit qx2150fp_toggleButton(const QString &text, QWidget *parent = nullptr);
};
