#include <QApplication>
#include <QWidget>
#include "qx4716.h"
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ViSession vi = 0;
    qx4716_initCard("VXI0::1::INSTR", 1, 1, 1, &vi);
    return 0;
}
