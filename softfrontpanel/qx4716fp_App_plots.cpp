// The counter panel's plot windows: made on request, and fed from the panel's own reads, the same
// buffers the interval scan has just read, with a point per refresh tick.
#include "qx4716fp_App.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "fconfig.h"
#include "qx4716fp_plotWindow.h"

namespace {

qx4716fp_plotWindow::Mode modeOf(const fconfig *dialog)
{
    return dialog->pcnt->isChecked() ? qx4716fp_plotWindow::Mode::Pulses
                                     : qx4716fp_plotWindow::Mode::Intervals;
}

} // namespace

qx4716fp_plotWindow *qx4716fp_App::showPlot(int channel)
{
    if (channel < 0 || channel >= channelCount)
        return nullptr;
    qx4716fp_plotWindow *&window = m_plotWindows[channel];
    if (!window) {
        window = new qx4716fp_plotWindow(channel, this);
        window->reset(modeOf(m_cfgdlg), qx4716_countsBothEdges(qx4716_edgeModeOf(
                                            m_cfgdlg->edges[channel]->currentIndex())));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void qx4716fp_App::startPlots()
{
    m_runClock.start();
    for (int i = 0; i < channelCount; ++i) {
        if (m_plotWindows[i])
            m_plotWindows[i]->reset(modeOf(m_cfgdlg), qx4716_countsBothEdges(qx4716_edgeModeOf(
                                                          m_cfgdlg->edges[i]->currentIndex())));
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
    for (qx4716fp_plotWindow *window : m_plotWindows) {
        if (window)
            window->addTick(seconds);
    }
}
