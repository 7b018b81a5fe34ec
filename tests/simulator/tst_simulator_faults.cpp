#include <QTest>
class tst_simulator_faults : public QObject
{
    Q_OBJECT
};
QTEST_GUILESS_MAIN(tst_simulator_faults)
#include "tst_simulator_faults.moc"
