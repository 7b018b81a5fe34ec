// Accessibility of qx2150fp_toggleButton: assistive technology toggles it with a click, so that
// the panel reacts exactly as to the mouse (the toolkit's own toggle action changes the button's
// state without emitting clicked(), and a start button would show "running" while nothing was
// started).
#pragma once

#include <QAbstractButton>
#include <QAccessibleWidget>

class qx2150fp_accessibleButton : public QAccessibleWidget
{
public:
    explicit qx2150fp_accessibleButton(QAbstractButton *button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // Makes every qx2150fp_toggleButton use this interface; calling it again does nothing.
    static void install();

private:
    QAbstractButton *button() const;
};
