// Simulated systems and faults shared by the connection tests (and the count of platform calls
// they use).
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include "journalcount.h"
#include "qxsim_control.h"

// One carrier in slot 5 (code 2170) with the panel's card at FC 2.
inline const QByteArray oneCardInSlot5 =
    R"({ "resources": [ { "descriptor": "VXI0::5::INSTR", "slot": 5,
         "carrier": { "code": 2170, "positions": [ null, { "card": {} } ] } } ] })";

// Loads a system description; says why when it is refused.
inline bool loadSimSystem(const QByteArray &json)
{
    QString error;
    const bool ok = qxsim::loadSystem(json, &error);
    if (!ok)
        qWarning() << "system refused:" << error;
    return ok;
}

inline bool loadSimSystem(const QJsonObject &system)
{
    return loadSimSystem(QJsonDocument(system).toJson());
}

// Every viGetAttribute of `attribute` fails and leaves poison in its out-value.
inline void failAttributeRead(ViAttr attribute)
{
    qxsim::Fault fault;
    fault.function = QStringLiteral("viGetAttribute");
    fault.attribute = attribute;
    fault.status = VI_ERROR_NSUP_ATTR;
    fault.out = qxsim::OutValues::Poison;
    qxsim::addFault(fault);
}
