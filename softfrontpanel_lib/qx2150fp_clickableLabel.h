// A label drawn as an underlined blue link that reports any mouse-button release as a click; the
// About dialog uses it for the licence and toolkit-version links.
#pragma once

#include <QLabel>

class clickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit clickableLabel(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    // Any button, anywhere on the label; the label's own release handling is skipped.
    void mouseReleaseEvent(QMouseEvent *event) override;
};
