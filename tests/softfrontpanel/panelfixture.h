// Opens the counter panel for a test: answers the connection flow's first question (demo mode, or
// "Auto Find" against a simulated system with exactly one counter card, which opens it at once),
// and helps to answer the panel's own message boxes and dialogs.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <functional>
#include <memory>

#include "qx2150fp_about.h"
#include "qx2150fp_app.h"
#include "qx4716_fc.h"
#include "qx4716fp_App.h"
#include "qxsim_control.h"
#include "support/modalanswerer.h"

namespace panelfixture {

// One VXI carrier in slot 3 with one counter card at position 1.
inline QByteArray oneCardSystem(const QString &serial = QStringLiteral("0x00001a2b"),
                                const QString &subtype = QStringLiteral("AB"),
                                bool blockRead = true)
{
    return QStringLiteral(R"json({
  "carriers": {
    "mainframe": {
      "code": 2753,
      "operationTable1": true,
      "positions": [
        { "card": { "serial": "%1", "subtype": "%2", "revision": "1.0.3.0",
                    "blockRead": %3, "gate": { "start": 0.5, "length": 2.0 } } }
      ]
    }
  },
  "resources": [ { "descriptor": "VXI0::3::INSTR", "slot": 3, "carrier": "mainframe" } ]
})json")
        .arg(serial, subtype, blockRead ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// Clicks the button of a message box whose text is `text`; returns false when there is none.
inline bool clickBoxButton(QWidget *modal, const QString &text)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box)
        return false;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

// A message box seen by a step: its icon, title and text.
struct SeenBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// Queues a step that records the box and clicks `button` (No for error boxes, OK for warnings).
inline void answerAndRecord(ModalAnswerer &answerer, QMessageBox::StandardButton button,
                            QList<SeenBox> *seen)
{
    answerer.then([=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        seen->append({box->icon(), box->windowTitle(), box->text()});
        if (QAbstractButton *b = box->button(button))
            b->click();
    });
}

// Runs `action`, answering `count` message boxes with `button` and recording them; returns the
// number of modal widgets that came unexpectedly or were expected and did not come.
inline int runAnsweringBoxes(int count, QMessageBox::StandardButton button, QList<SeenBox> *seen,
                             const std::function<void()> &action)
{
    ModalAnswerer answerer;
    for (int i = 0; i < count; ++i)
        answerAndRecord(answerer, button, seen);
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
    const QString choice =
        mode == Mode::Demo ? QStringLiteral("Run In Demo Mode") : QStringLiteral("Auto Find");
    answerer.then([choice](QWidget *w) { clickBoxButton(w, choice); });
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
