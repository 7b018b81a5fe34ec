// The counter panel's plot windows: made on request, and fed from the panel's own reads, the same
// buffers the interval scan has just read, with a point per refresh tick.
#include "qx4716fp_App.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTableView>

#include "fconfig.h"
#include "qx4716fp_overview.h"
#include "qx4716fp_plotWindow.h"

namespace {

// A new run in the window, in the dialog's measurement mode and the channel's edges.
void startRun(qx4716fp_plotWindow *window, const fconfig *dialog, int channel)
{
    window->reset(
        dialog->pcnt->isChecked() ? qx4716fp_plotWindow::Mode::Pulses
                                  : qx4716fp_plotWindow::Mode::Intervals,
        qx4716_countsBothEdges(qx4716_edgeModeOf(dialog->edges[channel]->currentIndex())));
}

} // namespace

qx4716fp_plotWindow *qx4716fp_App::showPlot(int channel)
{
    if (channel < 0 || channel >= channelCount)
        return nullptr;
    qx4716fp_plotWindow *&window = m_plotWindows[channel];
    if (!window) {
        window = new qx4716fp_plotWindow(channel, this);
        startRun(window, m_cfgdlg, channel);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void qx4716fp_App::connectPlots()
{
    connect(m_overview, &qx4716fp_overview::plotRequested, this, &qx4716fp_App::showPlot);
    auto *action = new QAction(QStringLiteral("Show Plots"), m_overview->view());
    connect(action, &QAction::triggered, this, [this] { showPlot(m_overview->selectedChannel()); });
    m_overview->view()->addAction(action);
    m_overview->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void qx4716fp_App::startPlots()
{
    for (int i = 0; i < channelCount; ++i) {
        if (m_plotWindows[i])
            startRun(m_plotWindows[i], m_cfgdlg, i);
    }
}

void qx4716fp_App::plotIntervals(int channel, const double *values, size_t n)
{
    if (m_plotWindows[channel])
        m_plotWindows[channel]->addIntervals(values, n);
}

void qx4716fp_App::plotPulseReading(int channel, double reading)
{
    if (m_plotWindows[channel])
        m_plotWindows[channel]->addPulseCount(reading);
}

void qx4716fp_App::tickPlots()
{
    if (!m_runClock.isValid())
        return;
    const double seconds = double(m_runClock.nsecsElapsed()) / 1e9;
    for (int i = 0; i < channelCount; ++i) {
        if (!m_plotWindows[i])
            continue;
        m_plotWindows[i]->setStatistics(m_statistics[i]);
        m_plotWindows[i]->addTick(seconds);
    }
}
