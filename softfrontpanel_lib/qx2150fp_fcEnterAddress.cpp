// The address dialog: its rows, the count of active rows for the multi-card models, and the
// remembered descriptors and card numbers in DefaultInstrDescr.ini.
#include "qx2150fp_fcEnterAddress.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "qx2150fp_app.h"
#include "qx2150fp_fcEnterAddressFc.h"
#include "qx2150fp_modelText.h"

namespace {

QString descriptorKey(int row, int position)
{
    return QStringLiteral("%1.%2.Descriptor").arg(row).arg(position);
}

QString fcNumberKey(int row)
{
    return QStringLiteral("%1.FC_Number").arg(row);
}

const QString countKey = QStringLiteral("FC_Count");

// An integer setting, or `fallback` when it is missing, not a number or outside [low, high]. The
// file is shared by every panel and every user, so nothing in it is trusted.
int boundedSetting(const QSettings &settings, const QString &key, int low, int high, int fallback)
{
    bool ok = false;
    // Read wide: a 32-bit conversion takes 4294967298 for 2 instead of refusing it.
    const qlonglong value = settings.value(key).toLongLong(&ok);
    return ok && value >= low && value <= high ? int(value) : fallback;
}

} // namespace

qx2150fp_fcEnterAddress::qx2150fp_fcEnterAddress(qx2150fp_genFC *descriptor)
{
    modelText = qx2150fp_modelText(descriptor->modelCode);
    const bool multiRow = modelText == QLatin1String("6216") || modelText == QLatin1String("6224");
    iniPath = defaultIniPath();

    setWindowTitle(QStringLiteral("Korvane ") + modelText +
                   (multiRow ? QStringLiteral(" SFP: Enter Addresses of Function Cards")
                             : QStringLiteral(" SFP: Enter Function Card Address")));
    setWindowIcon(QIcon(qx2150fp_app::windowIconPixmap()));

    countBox = new QComboBox(this);
    for (int i = 1; i <= maxRows; ++i)
        countBox->addItem(QString::number(i));

    auto *bottomRow = new QHBoxLayout;
    if (multiRow) {
        bottomRow->addWidget(new QLabel(QStringLiteral("Count: "), this));
        bottomRow->addWidget(countBox);
    } else {
        // Not part of the dialog, but it still holds the count of one row.
        countBox->hide();
    }
    bottomRow->addStretch();
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton *button : {okButton, cancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        bottomRow->addWidget(button);
    }
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    const int rowCount = multiRow ? maxRows : 1;
    for (int i = 0; i < rowCount; ++i) {
        rows[i] = new qx2150fp_fcEnterAddressFc;
        layout->addWidget(rows[i]);
        layout->addSpacing(10);
    }
    layout->addLayout(bottomRow);

    connect(countBox, &QComboBox::currentIndexChanged, this,
            &qx2150fp_fcEnterAddress::countChanged);
    countChanged();
}

QString qx2150fp_fcEnterAddress::defaultIniPath()
{
    const QString profile = qEnvironmentVariable("ALLUSERSPROFILE");
#ifdef Q_OS_WIN
    const QString base = profile.isEmpty() ? QStringLiteral("c:\\vxipnp") : profile;
    return base + QStringLiteral("\\Quarnel\\DefaultInstrDescr.ini");
#else
    // A path with backslashes would name one odd file in the working folder here.
    const QString base =
        profile.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          : profile;
    return base + QStringLiteral("/Quarnel/DefaultInstrDescr.ini");
#endif
}

QString qx2150fp_fcEnterAddress::defaultLanDescriptor()
{
    return QStringLiteral("TCPIP::") + QLatin1String(exampleLanAddress) + QStringLiteral("::INSTR");
}

void qx2150fp_fcEnterAddress::countChanged()
{
    const int active = countBox->currentIndex() + 1;
    for (int i = 0; i < maxRows && rows[i]; ++i)
        rows[i]->setEnabled(i < active);
    adjustSize();
}

void qx2150fp_fcEnterAddress::loadAddresses()
{
    QSettings settings(QDir::fromNativeSeparators(iniPath), QSettings::IniFormat);
    settings.beginGroup(modelText);

    for (int r = 1; r <= maxRows && rows[r - 1]; ++r) {
        QComboBox *box = rows[r - 1]->descriptorBox;
        box->clear();
        for (int k = 1; k <= historySize; ++k) {
            const QString text = settings.value(descriptorKey(r, k)).toString();
            if (!text.isEmpty())
                box->addItem(text);
            else if (r == 1 && k == 1)
                box->addItem(defaultLanDescriptor());
        }
        if (box->count() > 0)
            box->setCurrentIndex(0);
        else
            box->setEditText(QString());
        // A number outside the box's items shows "Select": never a card nobody chose.
        rows[r - 1]->fcNumberBox->setCurrentIndex(
            boundedSetting(settings, fcNumberKey(r), 0, maxRows, 0));
    }

    countBox->setCurrentIndex(boundedSetting(settings, countKey, 1, maxRows, 1) - 1);
}

void qx2150fp_fcEnterAddress::saveAddresses(QStringList &descriptors, QList<int> &numbers)
{
    descriptors.clear();
    numbers.clear();
    const QString path = QDir::fromNativeSeparators(iniPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(modelText);

    const int active = countBox->currentIndex() + 1;
    for (int r = 1; r <= maxRows && rows[r - 1]; ++r) {
        const QComboBox *box = rows[r - 1]->descriptorBox;
        QStringList history{box->currentText()};
        for (int i = 0; i < box->count(); ++i)
            history.append(box->itemText(i));
        history.removeDuplicates();
        for (int k = 1; k <= historySize; ++k)
            settings.setValue(descriptorKey(r, k), history.value(k - 1));

        const int number = rows[r - 1]->fcNumberBox->currentIndex();
        settings.setValue(fcNumberKey(r), number);
        if (r <= active) {
            descriptors.append(box->currentText());
            numbers.append(number);
        }
    }
    settings.setValue(countKey, active);
}
