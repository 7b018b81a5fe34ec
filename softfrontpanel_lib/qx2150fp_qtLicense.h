// The modal dialog that shows the licence text of the toolkit compiled into the program.
#pragma once

#include <QDialog>

class qtLicense : public QDialog
{
    Q_OBJECT

public:
    explicit qtLicense(QWidget *parent = nullptr);
};
