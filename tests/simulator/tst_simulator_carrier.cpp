#include <QTest>
class tst_simulator_carrier : public QObject
{
    Q_OBJECT
};
QTEST_GUILESS_MAIN(tst_simulator_carrier)
#include "tst_simulator_carrier.moc"
