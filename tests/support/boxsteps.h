// Steps for the modal answerer that answer message boxes by a button and record what each box
// showed; shared by the tests and the benchmarks that open the panel.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "modalanswerer.h"

// What a step saw of a message box.
struct SeenBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title = {};
    QString text = {};
    QStringList buttons = {}; // the buttons' texts without mnemonic marks, in the box's order
    QMessageBox::StandardButtons standardButtons = {};
    QString defaultButton = {}; // empty when there is none
    bool hasEscape = false;
    QWidget *parent = nullptr;
    bool seen = false; // false until a message box was recorded
};

inline QString buttonText(const QAbstractButton *button)
{
    return button->text().remove(QLatin1Char('&'));
}

inline SeenBox readBox(const QMessageBox *box)
{
    SeenBox seen;
    seen.icon = box->icon();
    seen.title = box->windowTitle();
    seen.text = box->text();
    for (QAbstractButton *b : box->buttons())
        seen.buttons.append(buttonText(b));
    seen.standardButtons = box->standardButtons();
    if (QAbstractButton *b = box->defaultButton())
        seen.defaultButton = buttonText(b);
    seen.hasEscape = box->escapeButton() != nullptr;
    seen.parent = box->parentWidget();
    seen.seen = true;
    return seen;
}

// The box's button labelled `text` (mnemonic marks ignored), or null.
inline QAbstractButton *buttonWithText(const QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons()) {
        if (buttonText(b) == text)
            return b;
    }
    return nullptr;
}

// Clicks the button labelled `text` of a message box; false when `modal` is no message box or has
// no such button.
inline bool clickBoxButton(QWidget *modal, const QString &text)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    QAbstractButton *button = box ? buttonWithText(box, text) : nullptr;
    if (button)
        button->click();
    return button != nullptr;
}

// Queues "Auto Find" in the connection flow's first box: with one usable card it opens at once.
inline void answerAutoFind(ModalAnswerer &answerer)
{
    answerer.then([](QWidget *w) { clickBoxButton(w, QStringLiteral("Auto Find")); });
}

// A step that records the message box in `seen` and clicks `button`; a widget that is no message
// box leaves `seen` untouched.
inline ModalAnswerer::Step recordAndClick(SeenBox *seen, QMessageBox::StandardButton button)
{
    return [=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        *seen = readBox(box);
        if (QAbstractButton *b = box->button(button))
            b->click();
    };
}

// Queues a step that appends the next message box to `seen` and clicks `button`. Without a button
// it answers No where the box offers it (an error box: never Yes, which would end the test
// process) and OK otherwise.
inline void recordBox(ModalAnswerer &answerer, QList<SeenBox> *seen,
                      QMessageBox::StandardButton button = QMessageBox::NoButton)
{
    answerer.then([=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        seen->append(readBox(box));
        QAbstractButton *answer = box->button(button);
        if (button == QMessageBox::NoButton) {
            answer = box->button(QMessageBox::No);
            if (!answer)
                answer = box->button(QMessageBox::Ok);
        }
        if (answer)
            answer->click();
    });
}
