// A card descriptor for the connection tests: any model code, sessions opened and closed through
// the (simulated) card driver, and every call counted, so that a test sees what the flow asked.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "qx2150fp_genFC.h"
#include "qx4716.h"

class TestDescriptor : public qx2150fp_genFC
{
public:
    explicit TestDescriptor(qint32 code = 0x4716) { modelCode = code; }

    bool isSupported(ViUInt16 code) const override { return code == ViUInt16(modelCode); }
    QString getDescription() override { return QStringLiteral("Test Function Card"); }
    QString getCopyright() override { return QStringLiteral("Copyright test"); }
    QString getVersion() override { return QStringLiteral("1.2.3"); }
    QString getDriverRevision() override { return QStringLiteral("9.8.7"); }
    QString getErrorMessage(ViStatus status) override
    {
        errorQueries.append(status);
        return errorText;
    }
    ViStatus init(const char *resourceName, const ViUInt16 *fcNumbers, ViBoolean idQuery,
                  ViBoolean reset, ViSession *vi) override
    {
        initResources.append(QByteArray(resourceName));
        initNumbers.append(fcNumbers[0]);
        lastIdQuery = idQuery;
        lastReset = reset;
        if (initStatus) {
            // A scripted result: a positive one leaves a session that must be closed again.
            *vi = *initStatus > 0 ? scriptedSession : 0;
            return *initStatus;
        }
        return qx4716_initCard(resourceName, fcNumbers[0], idQuery, reset, vi);
    }
    ViStatus initRemember(const char *resourceName, const ViUInt16 *fcNumbers, ViInt16,
                          ViBoolean idQuery, ViBoolean reset, ViSession *vi) override
    {
        return init(resourceName, fcNumbers, idQuery, reset, vi);
    }
    ViStatus reinit(ViSession *) override { return -1; }
    ViStatus close(ViSession vi) override
    {
        closedSessions.append(vi);
        return vi == scriptedSession ? ViStatus(0) : qx4716_close(vi);
    }

    // What init returns instead of opening through the driver; unset: the driver decides.
    std::optional<ViStatus> initStatus;
    ViSession scriptedSession = 0x5E55;
    // What getErrorMessage returns for every status.
    QString errorText;

    QList<QByteArray> initResources;
    QList<ViUInt16> initNumbers;
    ViBoolean lastIdQuery = 0;
    ViBoolean lastReset = 0;
    QList<ViStatus> errorQueries;
    QList<ViSession> closedSessions;
};
