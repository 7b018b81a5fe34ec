// Fonts of an exact line height for the framework's tests and benchmarks: spacing, lamp drawing
// and the About picture all follow the font metrics' height, which not every pixel size gives.
#pragma once

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

// The pixel size of the application font whose metrics give a line height of exactly `height`,
// or 0 when the system's fonts have none.
inline int pixelSizeForHeight(int height)
{
    for (int size = 4; size < 60; ++size) {
        QFont font = QApplication::font();
        font.setPixelSize(size);
        if (QFontMetrics(font).height() == height)
            return size;
    }
    return 0;
}
