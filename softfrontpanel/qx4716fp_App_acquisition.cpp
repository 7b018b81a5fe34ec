// Acquisition control of the counter panel: start and stop, the driver's callback and its hand-over
// to the GUI thread, the refresh tick and the draining of data still waiting in the card.
#include "qx4716fp_App.h"

std::atomic<qint32> callbackCount{0};

void QX_CALL measure_callback(ViSession, void *) {}

void qx4716fp_App::resetdaq() {}

void qx4716fp_App::startStop() {}

void qx4716fp_App::doMeasureSlot() {}

void qx4716fp_App::updateMeasureEx() {}

void qx4716fp_App::updateMeasureIn() {}

void qx4716fp_App::flushMeasure() {}

void qx4716fp_App::updateButtons() {}

void qx4716fp_App::trig() {}
