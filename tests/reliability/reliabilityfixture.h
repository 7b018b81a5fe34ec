// Shared by the reliability tests: a simulated system with one counter card, the counter panel
// opened on it through "Auto Find", and message boxes recorded as they are answered.
#pragma once

#include <QTest>

#include <memory>

#include "qx4716_fc.h"
#include "qx4716fp_App.h"
#include "qxsim_control.h"
#include "support/boxsteps.h"
#include "support/drivertext.h"
#include "support/journalcount.h"
#include "support/onecardsystem.h"

namespace reliability {

// The one-card system without a gate signal: the card never starts counting by itself.
inline QByteArray oneCounterCard()
{
    return oneCardSystem({.serial = QStringLiteral("0x1a2b"), .gate = false});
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

} // namespace reliability
