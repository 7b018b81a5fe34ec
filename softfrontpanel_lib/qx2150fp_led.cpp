// Painting and state of the indicator lamp: a plain disc for small fonts, a lamp in a two-ring
// bezel from a 10-pixel font up.
#include "qx2150fp_led.h"

#include <QPainter>

qx2150fp_led::qx2150fp_led(QString label, const QColor &onColor, const QColor &offColor,
                           QWidget *parent)
    : QWidget(parent), m_onColor(onColor), m_offColor(offColor), m_label(std::move(label))
{
    if (m_offColor == QColor(Qt::magenta))
        m_offColor = palette().color(QPalette::Window);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    updateAccessibleText();
}

qx2150fp_led::qx2150fp_led(QString label, const char *onColorName, QWidget *parent)
    : QWidget(parent), m_onColor(QString::fromLatin1(onColorName ? onColorName : "#FF0000")),
      m_offColor(palette().color(QPalette::Window)), m_label(std::move(label))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    updateAccessibleText();
}

void qx2150fp_led::updateAccessibleText()
{
    // The lamp draws its label itself, so assistive technology learns both from here.
    setAccessibleName(m_label);
    setAccessibleDescription(m_value != 0 ? tr("on") : tr("off"));
}

QSize qx2150fp_led::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int h = metrics.height();
    // The label starts where the paint routine puts it (a = 2 at this size) and needs its whole
    // advance, or its ink where a glyph reaches past the advance (an italic's last letter), plus
    // one column for the antialiased edge.
    const int textStart = 2 + h + h / 2;
    int textWidth = 0;
    if (!m_label.isEmpty())
        textWidth =
            qMax(metrics.horizontalAdvance(m_label), metrics.boundingRect(m_label).right() + 1);
    return QSize(textStart + textWidth + 1, h + 2);
}

void qx2150fp_led::setValue(int v)
{
    if (v == m_value)
        return;
    m_value = v;
    updateAccessibleText();
    repaint();
}

void qx2150fp_led::setLabel(QString text)
{
    if (text == m_label)
        return;
    m_label = std::move(text);
    updateAccessibleText();
    repaint();
}

void qx2150fp_led::setOnColor(const QColor &c)
{
    m_onColor = c;
    if (m_value != 0)
        repaint();
}

void qx2150fp_led::setOffColor(const QColor &c)
{
    m_offColor = c;
    if (m_value == 0)
        repaint();
}

void qx2150fp_led::toggleValue()
{
    m_value = m_value == 0 ? 1 : 0;
    updateAccessibleText();
    repaint();
    emit valueToggled();
}

void qx2150fp_led::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    QPainter painter(this);
    // The painter starts with the widget's background brush, i.e. the window colour.
    const QColor bg = painter.background().color();
    const QColor light = bg.lighter(150);
    const QColor dark = bg.darker(200);
    const QColor c = m_value != 0 ? m_onColor : m_offColor;
    const qreal a = ((width() - minimumSizeHint().width()) >> 1) + 2;
    const int h = fontMetrics().height();
    painter.setRenderHint(QPainter::Antialiasing);

    painter.drawText(QPointF(a + h + h / 2, h - 1), m_label);

    if (h < 10) {
        painter.setBrush(QBrush(c, Qt::SolidPattern));
        painter.drawChord(QRectF(a, 0, h, h), 0, 5760);
        return;
    }
    // Upper-left halves of both rings light, lower-right halves dark, the ring between them in
    // the background colour, then the lamp inside.
    const QRectF outer(a, 0, h, h);
    const QRectF middle(a + 1, 1, h - 2, h - 2);
    const QRectF inner(a + 2, 2, h - 4, h - 4);
    painter.setPen(light);
    painter.drawArc(outer, 720, 2880);
    painter.drawArc(inner, 720, 2880);
    painter.setPen(dark);
    painter.drawArc(outer, 3600, 2880);
    painter.drawArc(inner, 3600, 2880);
    painter.setPen(bg);
    painter.drawArc(middle, 0, 5760);
    painter.setPen(c);
    painter.setBrush(QBrush(c, Qt::SolidPattern));
    painter.drawChord(QRectF(a + 3, 3, h - 6, h - 6), 0, 5760);
}
