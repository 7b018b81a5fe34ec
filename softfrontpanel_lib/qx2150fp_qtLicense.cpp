// The toolkit licence dialog: the compiled-in text in a read-only, non-wrapping monospace view.
#include "qx2150fp_qtLicense.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

qtLicense::qtLicense(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Qt LGPL License"));

    auto *view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("licenseView"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setMinimumSize(650, 500);
    // "Courier" is not installed everywhere; the hint still finds a monospace face.
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    view->setFont(font);
    // A missing or unreadable resource leaves the view empty.
    QFile file(QStringLiteral(":/qt-lgpl-license.txt"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        view->setPlainText(QTextStream(&file).readAll());

    auto *okButton = new QPushButton(QStringLiteral("Ok"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addLayout(buttonRow);
}
