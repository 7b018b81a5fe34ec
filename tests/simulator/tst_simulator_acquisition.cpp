#include <QTest>
class tst_simulator_acquisition : public QObject
{
    Q_OBJECT
};
QTEST_GUILESS_MAIN(tst_simulator_acquisition)
#include "tst_simulator_acquisition.moc"
