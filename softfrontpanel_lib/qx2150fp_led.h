// The round indicator lamp with a text label used by every status display of the family's panels.
// It is drawn entirely by its own paint routine, sized from its font, and repaints synchronously
// only when what it shows changes.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class qx2150fp_led : public QWidget
{
    Q_OBJECT

public:
    // An off colour equal to Qt::magenta stands for "none of its own": the unlit lamp then takes
    // the palette's window colour at construction.
    qx2150fp_led(QString label, const QColor &onColor, const QColor &offColor,
                 QWidget *parent = nullptr);
    // On colour by name (any name QColor accepts; null gives "#FF0000"); unlit shows the window
    // colour.
    qx2150fp_led(QString label, const char *onColorName, QWidget *parent = nullptr);

    // Room for the lamp and the whole label as the paint routine places them, so that no caption
    // is cut whatever the font.
    QSize minimumSizeHint() const override;

    // 0 is unlit, any other value lit; the value is kept as given.
    int value() const { return m_value; }
    void setValue(int v);
    QString label() const { return m_label; }
    // A longer label is drawn within the old width; the layout is not asked to resize.
    void setLabel(QString text);
    QColor onColor() const { return m_onColor; }
    void setOnColor(const QColor &c);
    QColor offColor() const { return m_offColor; }
    void setOffColor(const QColor &c);

    // Number of times the lamp has been painted, for tests and benchmarks of the repaint rule.
    int paintCount() const { return m_paintCount; }

public slots:
    // 0 becomes 1, anything else 0; repaints and emits valueToggled().
    void toggleValue();

signals:
    void valueToggled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleText();

    int m_value = 0;
    QColor m_onColor;
    QColor m_offColor;
    QString m_label;
    int m_paintCount = 0;
};
