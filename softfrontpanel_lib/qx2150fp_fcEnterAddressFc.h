// One row of the address dialog: the carrier's resource descriptor (with its remembered history)
// and the function-card number on that carrier.
#pragma once

#include <QWidget>

class QComboBox;

class qx2150fp_fcEnterAddressFc : public QWidget
{
    Q_OBJECT

public:
    qx2150fp_fcEnterAddressFc();

    // Editable; its list holds up to five remembered descriptors.
    QComboBox *descriptorBox = nullptr;
    // "Select", then "FC 1" to "FC 8": the index is the card number, 0 meaning none chosen.
    QComboBox *fcNumberBox = nullptr;
};
