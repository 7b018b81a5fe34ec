// Accessible interface of the toggle button, whose actions click the button.
#include "qx2150fp_accessibleButton.h"

#include <QKeySequence>

#include "qx2150fp_toggleButton.h"

namespace {

// The toolkit's own factory answers for QPushButton; asked for the derived class first, this one
// answers for the toggle button.
QAccessibleInterface *toggleButtonFactory(const QString &className, QObject *object)
{
    auto *button = qobject_cast<qx2150fp_toggleButton *>(object);
    if (button && className == QLatin1String("qx2150fp_toggleButton"))
        return new qx2150fp_accessibleButton(button);
    return nullptr;
}

// The button text without its mnemonic marks ("&Start" reads "Start", "&&" reads "&").
QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out.append(text[i]);
    }
    return out;
}

} // namespace

qx2150fp_accessibleButton::qx2150fp_accessibleButton(QAbstractButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QAbstractButton *qx2150fp_accessibleButton::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QString qx2150fp_accessibleButton::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? withoutMnemonic(button()->text()) : name;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State qx2150fp_accessibleButton::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
}

QStringList qx2150fp_accessibleButton::actionNames() const
{
    // The widget's own actions (taking the focus) stay.
    return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void qx2150fp_accessibleButton::doAction(const QString &actionName)
{
    if (actionName != toggleAction() && actionName != pressAction())
        QAccessibleWidget::doAction(actionName);
    else if (widget()->isEnabled())
        button()->click();
}

QStringList qx2150fp_accessibleButton::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == toggleAction() || actionName == pressAction())
        return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void qx2150fp_accessibleButton::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(toggleButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
