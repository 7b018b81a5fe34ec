// One page of the About dialog's hardware information: the texts that change when the dialog
// pages from one connected card to the next.
#pragma once

#include <QString>

struct HardwareInfoPage
{
    QString driverRevision;
    QString panelVersion;
    QString deviceModel;
    QString revision;
    QString serialNumber;
};
