// Times the indicator lamp's setters with and without a visible change, and one synchronous paint
// with the plain disc (9-pixel font) and with the bezel (14-pixel font), offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "fontheight.h"
#include "qx2150fp_led.h"

namespace {

// Median microseconds per call of `step` over `rounds` rounds of `calls` calls each.
double medianMicros(const std::function<void(int)> &step, int rounds, int calls)
{
    std::vector<double> per;
    QElapsedTimer timer;
    for (int r = 0; r < rounds; ++r) {
        timer.start();
        for (int i = 0; i < calls; ++i)
            step(i);
        per.push_back(double(timer.nsecsElapsed()) / 1e3 / calls);
    }
    std::sort(per.begin(), per.end());
    return per[per.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int h : {9, 14}) {
        qx2150fp_led led(QStringLiteral("Active"), Qt::green, Qt::magenta, nullptr);
        QFont font = led.font();
        font.setPixelSize(pixelSizeForHeight(h));
        led.setFont(font);
        led.resize(led.minimumSizeHint());
        led.show();
        QCoreApplication::processEvents();

        led.setValue(1);
        int paints = led.paintCount();
        const double same = medianMicros([&](int) { led.setValue(1); }, 21, 10000);
        const int samePaints = led.paintCount() - paints;
        paints = led.paintCount();
        const double changing = medianMicros([&](int i) { led.setValue(i & 1); }, 21, 500);
        const double perPaint = changing * 21 * 500 / std::max(1, led.paintCount() - paints);
        std::printf("font %2d px (%s): setValue unchanged %.3f us (%d repaints), "
                    "changing %.1f us, %.1f us per repaint\n",
                    h, h < 10 ? "disc" : "bezel", same, samePaints, changing, perPaint);
    }
    return 0;
}
