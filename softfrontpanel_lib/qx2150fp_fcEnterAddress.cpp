// The address dialog: its rows, the count of active rows for the multi-card models, and the
// remembered descriptors and card numbers in DefaultInstrDescr.ini.
#include "qx2150fp_fcEnterAddress.h"

#include <QComboBox>
#include <QDir>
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
#include "qx2150fp_settingsFile.h"

#include <mutex>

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
    if (profile.isEmpty() && !QDir::isAbsolutePath(qEnvironmentVariable("XDG_CONFIG_HOME")) &&
        qEnvironmentVariableIsEmpty("HOME"))
        return QString(); // the configuration folder would be /.config at the root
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

// Without a path the settings are an empty copy that is never written.
std::unique_ptr<qx2150fp_settingsFile> qx2150fp_fcEnterAddress::openIniFile() const
{
    if (iniPath.isEmpty()) {
        static std::once_flag said;
        std::call_once(said, [] {
            qWarning("No folder for the remembered addresses (HOME is not set): the defaults are "
                     "used and nothing is stored");
        });
    }
    return std::make_unique<qx2150fp_settingsFile>(QDir::fromNativeSeparators(iniPath));
}

void qx2150fp_fcEnterAddress::loadAddresses()
{
    const std::unique_ptr<qx2150fp_settingsFile> file = openIniFile();
    if (!file->readProblem().isEmpty())
        qWarning("Remembered addresses not read, the defaults are used: %s",
                 qPrintable(file->readProblem()));
    QSettings &settings = file->settings();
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
    const std::unique_ptr<qx2150fp_settingsFile> file = openIniFile();
    QSettings &settings = file->settings();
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
    if (iniPath.isEmpty())
        return;

    const bool refused = file->refusesToWrite();
    QString problem;
    if (file->save(&problem))
        return;
    // A file that is not what it should be is the user's to look at; a failed write is not worth
    // a box: the connection goes on with what was typed either way.
    if (refused)
        showWarningMessage(QStringLiteral("The addresses were not stored: ") + problem);
    else
        qWarning("The addresses were not stored: %s", qPrintable(problem));
}
