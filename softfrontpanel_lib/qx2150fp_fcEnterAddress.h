// The dialog in which the user types the carrier's descriptor and picks the card number instead
// of searching; remembers per model the last descriptors and card numbers in an INI file that all
// panels of the family share.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "qx2150fp_genFC.h"

#include <memory>

class QComboBox;
class qx2150fp_settingsFile;
class qx2150fp_fcEnterAddressFc;

class qx2150fp_fcEnterAddress : public QDialog
{
    Q_OBJECT

public:
    static constexpr int maxRows = 8;
    static constexpr int historySize = 5;
    // The IPv4 address of the default LAN descriptor and of the tooltip's example.
    static constexpr const char *exampleLanAddress = "192.0.2.10";

    explicit qx2150fp_fcEnterAddress(qx2150fp_genFC *descriptor);

    // Where the remembered descriptors live: on Windows ALLUSERSPROFILE (else "c:\vxipnp") +
    // "\Quarnel\DefaultInstrDescr.ini"; elsewhere ALLUSERSPROFILE (else the user's configuration
    // folder) + "/Quarnel/DefaultInstrDescr.ini", or nothing when there is no configuration
    // folder (HOME unset).
    static QString defaultIniPath();
    // "TCPIP::<example address>::INSTR", offered when nothing is remembered for row 1.
    static QString defaultLanDescriptor();

    // Fills the rows and the count from the INI file; missing or invalid entries give defaults,
    // and so does a file that is not read (no regular file, too large: a line on stderr).
    void loadAddresses();
    // Stores every row and the count, and returns the descriptor and card number of each active
    // row in row order. A path that is no regular file or link to one is not written, and the
    // user is told so.
    void saveAddresses(QStringList &descriptors, QList<int> &numbers);

    // Entry 0 always exists; entries 1 to 7 only for the multi-card models, else null.
    qx2150fp_fcEnterAddressFc *rows[maxRows] = {};
    // The model text; also the dialog's section in the INI file.
    QString modelText;
    QString iniPath;
    // Number of active rows: items "1" to "8" (shown only for the multi-card models).
    QComboBox *countBox = nullptr;

public slots:
    void countChanged();

private:
    // The file at iniPath (an empty path, told once on stderr, gives empty settings).
    std::unique_ptr<qx2150fp_settingsFile> openIniFile() const;
};
