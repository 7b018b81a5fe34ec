#include <QTest>
class tst_simulator_driver : public QObject
{
    Q_OBJECT
};
QTEST_GUILESS_MAIN(tst_simulator_driver)
#include "tst_simulator_driver.moc"
