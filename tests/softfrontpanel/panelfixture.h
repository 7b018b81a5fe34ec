// Opens the counter panel for a test: answers the connection flow's first question (demo mode, or
// "Auto Find" against a simulated system with exactly one counter card, which opens it at once),
// and helps to answer the panel's own message boxes and dialogs.
#pragma once

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

#include "qx2150fp_about.h"
#include "qx2150fp_app.h"
#include "qx4716_fc.h"
#include "qx4716fp_App.h"
#include "qxsim_control.h"
#include "support/boxsteps.h"
#include "support/onecardsystem.h"

namespace panelfixture {

// Runs `action`, answering `count` message boxes with `button` and recording them; returns the
// number of modal widgets that came unexpectedly or were expected and did not come.
inline int runAnsweringBoxes(int count, QMessageBox::StandardButton button, QList<SeenBox> *seen,
                             const std::function<void()> &action)
{
    ModalAnswerer answerer;
    for (int i = 0; i < count; ++i)
        recordBox(answerer, seen, button);
    action();
    return answerer.unexpected() + answerer.pending();
}

enum class Mode
{
    Demo,
    Card
};

// Queues the answer to the connection flow's first question. In card mode the simulated system
// must hold exactly one counter card (see oneCardSystem()), which "Auto Find" opens at once.
inline void answerConnection(ModalAnswerer &answerer, Mode mode)
{
    if (mode == Mode::Card)
        answerAutoFind(answerer);
    else
        answerer.then([](QWidget *w) { clickBoxButton(w, QStringLiteral("Run In Demo Mode")); });
}

// Constructs the panel when nothing but the first question is to be answered. Use one answerer
// at a time: a second one would take the other's boxes.
inline std::unique_ptr<qx4716fp_App> openPanel(qx4716_fc &descriptor, Mode mode)
{
    ModalAnswerer answerer;
    answerConnection(answerer, mode);
    return std::make_unique<qx4716fp_App>(&descriptor);
}

// The About dialog's hardware rows of the page shown.
struct HardwareRows
{
    QString deviceModel;
    QString revision;
    QString serialNumber;
};
inline HardwareRows aboutHardware(qx4716fp_App *panel)
{
    HardwareRows rows;
    auto *about = panel->findChild<qx2150fp_About *>();
    if (!about)
        return rows;
    auto text = [about](const char *name) {
        QLabel *label = about->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    };
    rows.deviceModel = text("valueLabel3");
    rows.revision = text("valueLabel4");
    rows.serialNumber = text("valueLabel5");
    return rows;
}

// Driver calls of the journal after the card was opened, as "name(args)" texts.
inline QStringList driverCallsSinceOpen()
{
    const QStringList all = qxsim::journalTexts(QStringLiteral("qx4716_"));
    int start = 0;
    for (int i = 0; i < all.size(); ++i)
        if (all[i].startsWith(QStringLiteral("qx4716_initCard")))
            start = i + 1;
    return all.mid(start);
}

} // namespace panelfixture
