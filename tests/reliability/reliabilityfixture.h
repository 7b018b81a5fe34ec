// Shared by the reliability tests: a simulated system with one counter card, the counter panel
// opened on it through "Auto Find", and message boxes recorded as they are answered.
#pragma once

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTest>

#include <memory>

#include "qx4716_fc.h"
#include "qx4716fp_App.h"
#include "qxsim_control.h"
#include "support/modalanswerer.h"

namespace reliability {

// A VXI carrier in slot 3 holding one counter card at position 1, with `channels` describing the
// signals at its inputs (an empty array: no signal).
inline QByteArray oneCounterCard(const QJsonArray &channels = {})
{
    QJsonObject card{{"serial", "0x1a2b"}, {"subtype", "AB"}, {"blockRead", true}};
    if (!channels.isEmpty())
        card.insert("channels", channels);
    const QJsonObject carrier{{"code", 2753},
                              {"positions", QJsonArray{QJsonObject{{"card", card}}}}};
    const QJsonObject system{
        {"resources", QJsonArray{QJsonObject{
                          {"descriptor", "VXI0::3::INSTR"}, {"slot", 3}, {"carrier", carrier}}}}};
    return QJsonDocument(system).toJson();
}

struct SeenBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// Records the next modal box and answers it: No for an error box (never Yes, which would end the
// test process), OK for any other.
inline void recordBox(ModalAnswerer &answerer, QList<SeenBox> *seen)
{
    answerer.then([seen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        seen->append({box->icon(), box->windowTitle(), box->text()});
        QAbstractButton *answer = box->button(QMessageBox::No);
        if (!answer)
            answer = box->button(QMessageBox::Ok);
        if (answer)
            answer->click();
    });
}

// Queues "Auto Find" in the connection flow's first box: with one usable card it opens at once.
inline void answerAutoFind(ModalAnswerer &answerer)
{
    answerer.then([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Auto Find"))
                button->click();
        }
    });
}

// Opens the panel on the card of the loaded system; any box the construction shows is recorded.
inline std::unique_ptr<qx4716fp_App> openPanel(qx4716_fc &descriptor,
                                               QList<SeenBox> *seen = nullptr)
{
    ModalAnswerer answerer;
    answerAutoFind(answerer);
    QList<SeenBox> ignored;
    for (int i = 0; i < 8; ++i)
        recordBox(answerer, seen ? seen : &ignored);
    return std::make_unique<qx4716fp_App>(&descriptor);
}

// Names of the driver calls in the journal, without the error-text queries of the reports.
inline QStringList driverCalls()
{
    QStringList names;
    for (const qxsim::JournalEntry &e : qxsim::journal()) {
        if (e.function.startsWith(QLatin1String("qx4716_")) &&
            e.function != QLatin1String("qx4716_error_message"))
            names << e.function;
    }
    return names;
}

// The driver's own text for `status`, as the program asks for it.
inline QString driverText(ViStatus status)
{
    ViChar text[qx4716_ERRMSG_BUFLEN] = {};
    qx4716_error_message(VI_NULL, status, text);
    return QString::fromLatin1(text);
}

} // namespace reliability
