// Measurement processing and display of the counter panel: reading and accumulating the card's
// status and data, and turning them into the per-channel display texts.
#include "qx4716fp_App.h"

int qx4716fp_App::updateMeasure()
{
    return 0;
}

void qx4716fp_App::updateGUI() {}

QString qx4716fp_App::formatTime(double)
{
    return QString();
}

QString qx4716fp_App::formatFrequency(double, double)
{
    return QString();
}
