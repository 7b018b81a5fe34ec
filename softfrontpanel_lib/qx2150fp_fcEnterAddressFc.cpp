// The layout of one address row.
#include "qx2150fp_fcEnterAddressFc.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "qx2150fp_fcEnterAddress.h"

qx2150fp_fcEnterAddressFc::qx2150fp_fcEnterAddressFc()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *descriptorLine = new QHBoxLayout;
    auto *descriptorLabel = new QLabel(QStringLiteral("Instrument Descriptor:"), this);
    descriptorLine->addWidget(descriptorLabel);
    descriptorBox = new QComboBox(this);
    descriptorLabel->setBuddy(descriptorBox);
    descriptorBox->setEditable(true);
    descriptorBox->lineEdit()->setAccessibleName(QStringLiteral("Instrument Descriptor"));
    descriptorBox->setMinimumWidth(20 * fontMetrics().lineSpacing());
    const QString lan = qx2150fp_fcEnterAddress::exampleLanAddress;
    descriptorBox->setToolTip(
        QStringLiteral("Enter the Instrument descriptor for the Function Card you want to connect "
                       "to.<br>Examples:<br><b>VXI0::1::INSTR</b> - VXI mainframe 0, Module with "
                       "Logical Address 1<br><b>TCPIP::") +
        lan + QStringLiteral("::INSTR</b> - Network Instrument with IP Address ") + lan);
    descriptorLine->addWidget(descriptorBox);
    layout->addLayout(descriptorLine);

    auto *numberLine = new QHBoxLayout;
    auto *numberLabel = new QLabel(QStringLiteral("Function Card Number:"), this);
    numberLine->addWidget(numberLabel);
    fcNumberBox = new QComboBox(this);
    numberLabel->setBuddy(fcNumberBox);
    fcNumberBox->addItem(QStringLiteral("Select"));
    for (int i = 1; i <= qx2150fp_fcEnterAddress::maxRows; ++i)
        fcNumberBox->addItem(QStringLiteral("FC %1").arg(i));
    fcNumberBox->setToolTip(QStringLiteral("Select the Function Card Number"));
    numberLine->addWidget(fcNumberBox);
    numberLine->addStretch();
    layout->addLayout(numberLine);
}
