// The main-window base of every function-card panel: connects to a card (or demo mode) while it is
// constructed, shows the connected card in the header and closes the driver session at the end.
#pragma once

#include "qx2150fp_app.h"
#include "qx2150fp_genFC.h"
#include "visa.h"

class QCloseEvent;

class qx2150fp_AppFC : public qx2150fp_app
{
    Q_OBJECT

public:
    // Most cards a panel can open at once.
    static constexpr int maxCards = qx2150fp_genFC::maxCards;

    // Runs the connection flow unless `startInDemo` is true. `multiSelection` non-zero lets the
    // user pick several cards in the selection dialog. `descriptor` is not owned and must outlive
    // the window. When the user gives up, the process ends with status 0 through
    // qx2150fp_endProcess(); should that return (a test replaced the handler), the window is left
    // in demo mode with d_vi 0.
    qx2150fp_AppFC(qx2150fp_genFC *descriptor, int multiSelection, bool startInDemo);
    // Closes d_vi through the descriptor, except in demo mode.
    ~qx2150fp_AppFC() override;

    // The open driver session of the card; 0 in demo mode.
    ViSession d_vi = 0;
    // Non-zero when the panel runs without hardware.
    int demoMode = 0;
    // Card numbers handed to the open operation; entry 0 is the card shown in the header.
    qint32 fcNumbers[maxCards] = {};
    // Number of cards handed to the open operation.
    int fcCount = 0;
    // Resource descriptors of the opened cards, joined with ","; empty in demo mode.
    QString resourceList;
    // True when the card sits on a LAN (LXI) carrier: the session reports no VXI slot.
    bool isLxi = false;
    // The card descriptor given to the constructor.
    qx2150fp_genFC *fcDescriptor = nullptr;

protected:
    // The common close confirmation, unchanged.
    void closeEvent(QCloseEvent *event) override;

private:
    void fillHeader(const QString &modelText);
    void createAboutDialog(const QString &modelText);
};
