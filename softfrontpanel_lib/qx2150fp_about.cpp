// Construction and paging of the About dialog.
#include "qx2150fp_about.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "qx2150fp_clickableLabel.h"
#include "qx2150fp_qtLicense.h"

namespace {

// Lays out the About dialog once in the constructor and then switches its value labels between the
// stored hardware pages. addHardwareInfo() appends a copy of each page to pages, and next() and
// prev() move currentPage and hand the page at that index to showPage(). All pages share one set
// of labels in valueLabels, so paging rewrites texts and leaves the rows alone. The constructor
// must have created revisionsForm and hardwareForm before any row is added. The dialog is hidden,
// not destroyed, by its OK button, so the page reached is still current at the next show.
const QString deviceModelCaption = QStringLiteral("Device Model:");
const QString revisionCaption = QStringLiteral("Revision:");
const QString serialNumberCaption = QStringLiteral("Serial Number:");

// The boxes of the right column share their spacing and margins, both one font height.
QFormLayout *newForm(int fh)
{
    // The form has no parent yet; it gets an owner when newGroup() installs it in a box.
    auto *form = new QFormLayout;
    form->setHorizontalSpacing(fh);
    form->setContentsMargins(fh, fh, fh, fh);
    return form;
}

QGroupBox *newGroup(const QString &title, QFormLayout *form)
{
    auto *group = new QGroupBox(title);
    // The box takes ownership of the form here, so revisionsForm and hardwareForm stay valid for
    // rows added later, as long as the box exists.
    group->setLayout(form);
    return group;
}

QPushButton *newButton(const QString &text)
{
    auto *button = new QPushButton(text);
    // Maximum lets a button shrink but not grow past its size hint, so the row does not stretch
    // the buttons across the column.
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    return button;
}

} // namespace

qx2150fp_About::qx2150fp_About(const QString &panelVersion, const QString &driverRevision,
                               const QString &modelText, const QString &copyright, QWidget *parent,
                               const char *commonLibraryRevision)
    : QDialog(parent)
{
    // Margins, spacing and the picture height are all multiples of this font height, so the
    // proportions follow the user's font size.
    const int fh = fontMetrics().height();
    for (int i = 0; i < ValueLabelCount; ++i) {
        valueLabels[i].setObjectName(QStringLiteral("valueLabel%1").arg(i));
        // Revisions and serial numbers come from the platform and are shown as they are.
        valueLabels[i].setTextFormat(Qt::PlainText);
    }

    setWindowTitle(tr("About Korvane %1 Soft Front Panel").arg(modelText));
    setMinimumSize(380, 300);
    resize(380, 300);
    auto *mainLayout = new QVBoxLayout(this);
    // The layout holds the dialog at its size hint: the user cannot resize it, and it adapts by
    // itself when hardware rows or the page buttons appear later.
    mainLayout->setSizeConstraint(QLayout::SetFixedSize);

    auto *heading = new QLabel(QStringLiteral("<font size='5' bold>Korvane %1 VXIplug&play "
                                              "Driver<br>Soft Front Panel Application</font>")
                                   .arg(modelText));
    heading->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(heading);
    auto *copyrightLabel = new QLabel(copyright);
    copyrightLabel->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(copyrightLabel);
    mainLayout->addSpacing(fh);
    auto *row = new QHBoxLayout;
    mainLayout->addLayout(row);

    QPixmap picture(QStringLiteral(":/about.png"));
    // With a font 16 pixels high and a picture 600 high, shown is 448 and the copy starts at row
    // 152, which keeps the bottom of the picture. A picture that failed to load has height 0, so
    // shown is 0 and no copy is made.
    const int shown = pictureRows(fh, picture.height());
    if (shown < picture.height())
        picture = picture.copy(0, picture.height() - shown, picture.width(), shown);
    auto *pictureLabel = new QLabel;
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setPixmap(picture);
    row->addWidget(pictureLabel);
    auto *column = new QVBoxLayout;
    row->addLayout(column);

    auto *qtForm = newForm(fh);
    auto *licenseLink = new clickableLabel(QStringLiteral("LGPL"));
    licenseLink->setObjectName(QStringLiteral("licenseLink"));
    connect(licenseLink, &clickableLabel::clicked, this, &qx2150fp_About::showLicense);
    qtForm->addRow(QStringLiteral("Used under License:"), licenseLink);
    // qVersion() gives the version of the Qt library loaded at run time, not the one compiled
    // against.
    auto *versionLink = new clickableLabel(QString::fromLatin1(qVersion()));
    versionLink->setObjectName(QStringLiteral("versionLink"));
    connect(versionLink, &clickableLabel::clicked, qApp, &QApplication::aboutQt);
    qtForm->addRow(QStringLiteral("Version (sources not modified):"), versionLink);
    column->addWidget(newGroup(QStringLiteral("Qt Library"), qtForm));

    revisionsForm = newForm(fh);
    if (commonLibraryRevision) {
        // The text is converted into a QString here, so the caller's buffer need not outlive the
        // constructor.
        valueLabels[CommonLibraryLabel].setText(QString::fromLatin1(commonLibraryRevision));
        revisionsForm->addRow(QStringLiteral("Korvane Common Library:"),
                              &valueLabels[CommonLibraryLabel]);
    }
    valueLabels[DriverRevisionLabel].setText(driverRevision);
    revisionsForm->addRow(QStringLiteral("Instrument Driver:"), &valueLabels[DriverRevisionLabel]);
    valueLabels[PanelVersionLabel].setText(panelVersion);
    revisionsForm->addRow(QStringLiteral("Soft Front Panel:"), &valueLabels[PanelVersionLabel]);
    column->addWidget(newGroup(QStringLiteral("Software Revisions"), revisionsForm));

    hardwareForm = newForm(fh);
    // The box starts without rows. They come with the first addHardwareInfo() or with
    // addInfoRow().
    column->addWidget(newGroup(QStringLiteral("Hardware Information"), hardwareForm));

    auto *buttonRow = new QHBoxLayout;
    prevButton = newButton(QStringLiteral("< Previous"));
    prevButton->setObjectName(QStringLiteral("prevButton"));
    nextButton = newButton(QStringLiteral("Next >"));
    nextButton->setObjectName(QStringLiteral("nextButton"));
    auto *okButton = newButton(QStringLiteral("OK"));
    okButton->setObjectName(QStringLiteral("okButton"));
    buttonRow->addWidget(prevButton);
    buttonRow->addWidget(nextButton);
    buttonRow->addWidget(okButton);
    column->addLayout(buttonRow);
    // The dialog starts on page 0, which has no predecessor. Next stays enabled but hidden, so it
    // is ready to use as soon as a second page reveals both buttons.
    prevButton->setEnabled(false);
    prevButton->hide();
    nextButton->hide();
    connect(nextButton, &QPushButton::clicked, this, &qx2150fp_About::next);
    connect(prevButton, &QPushButton::clicked, this, &qx2150fp_About::prev);
    connect(okButton, &QPushButton::clicked, this, &QWidget::hide);
}

// Limits are applied in turn, and the picture's own height has the last word. For a font of 16, a
// picture 600 high gives 448; one 100 high is first raised to 128 and then cut back to 100, so the
// crop never asks for rows that do not exist.
int qx2150fp_About::pictureRows(int fontHeight, int pictureHeight)
{
    int rows = qMin(28 * fontHeight, pictureHeight);
    if (rows < 8 * fontHeight)
        rows = 8 * fontHeight;
    return qMin(rows, pictureHeight);
}

void qx2150fp_About::addHardwareInfo(QString serialNumber, QString revision, QString deviceModel,
                                     QString driverRevision, QString panelVersion)
{
    // The three rows are created only for the first page, because later pages reuse the same
    // labels. Later pages are just stored, and the display stays on the current one.
    if (pages.empty()) {
        hardwareForm->addRow(deviceModelCaption, &valueLabels[DeviceModelLabel]);
        hardwareForm->addRow(revisionCaption, &valueLabels[RevisionLabel]);
        hardwareForm->addRow(serialNumberCaption, &valueLabels[SerialNumberLabel]);
        valueLabels[DeviceModelLabel].setText(deviceModel);
        valueLabels[RevisionLabel].setText(revision);
        valueLabels[SerialNumberLabel].setText(serialNumber);
    } else if (pages.size() == 1) {
        prevButton->show();
        nextButton->show();
    }
    // An empty revision is replaced by the text on display at the time of the call, so the stored
    // page is complete. If page 0 came without a driver revision while "A" was shown and page 1
    // brings "B", going back to page 0 restores "A" instead of leaving "B" standing.
    newPage.driverRevision =
        driverRevision.isEmpty() ? valueLabels[DriverRevisionLabel].text() : driverRevision;
    newPage.panelVersion =
        panelVersion.isEmpty() ? valueLabels[PanelVersionLabel].text() : panelVersion;
    newPage.deviceModel = deviceModel;
    newPage.revision = revision;
    newPage.serialNumber = serialNumber;
    // The vector gets its own copy, so reusing newPage for the next call does not change pages
    // already stored.
    pages.push_back(std::make_unique<HardwareInfoPage>(newPage));
}

void qx2150fp_About::showPage(const HardwareInfoPage &page)
{
    if (!page.driverRevision.isEmpty())
        valueLabels[DriverRevisionLabel].setText(page.driverRevision);
    if (!page.panelVersion.isEmpty())
        valueLabels[PanelVersionLabel].setText(page.panelVersion);
    // Unlike the two revisions above, these are written even when empty, so a value from the
    // previous page cannot remain beside another card's data.
    valueLabels[DeviceModelLabel].setText(page.deviceModel);
    valueLabels[RevisionLabel].setText(page.revision);
    valueLabels[SerialNumberLabel].setText(page.serialNumber);
}

// Creates a separate label for each call instead of using valueLabels, so rows added this way keep
// their text when the user pages.
void qx2150fp_About::addInfoRow(QString caption, QString text, bool hardware)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    if (!hardware) {
        revisionsForm->addRow(caption, label);
        return;
    }
    hardwareForm->addRow(caption, label);
    // The match is on the exact caption, colon included. Any other caption adds its row and leaves
    // newPage untouched, and no branch here appends to pages.
    if (caption == deviceModelCaption)
        newPage.deviceModel = text;
    else if (caption == revisionCaption)
        newPage.revision = text;
    else if (caption == serialNumberCaption)
        newPage.serialNumber = text;
}

void qx2150fp_About::addDeviceModelRow(QString text)
{
    addInfoRow(deviceModelCaption, std::move(text), true);
}

void qx2150fp_About::addRevisionRow(QString text)
{
    addInfoRow(revisionCaption, std::move(text), true);
}

void qx2150fp_About::addSerialNumberRow(QString text)
{
    addInfoRow(serialNumberCaption, std::move(text), true);
}

// Requires a page after the current one; there is no check here, and the state of the button is
// what keeps the index in range. With three pages, moving from index 1 to 2 makes 3 == 2 + 1 true
// and disables Next.
void qx2150fp_About::next()
{
    ++currentPage;
    if (int(pages.size()) == currentPage + 1)
        nextButton->setEnabled(false);
    prevButton->setEnabled(true);
    showPage(*pages[currentPage]);
}

// Requires currentPage above 0, which holds because Previous is disabled whenever page 0 is
// reached. Next can be enabled unconditionally, since the page just left lies ahead.
void qx2150fp_About::prev()
{
    --currentPage;
    if (currentPage == 0)
        prevButton->setEnabled(false);
    nextButton->setEnabled(true);
    showPage(*pages[currentPage]);
}

void qx2150fp_About::showLicense()
{
    // The licence dialog lives on the stack: exec() blocks until it is closed, and its destructor
    // then detaches it from this parent, so nothing is deleted twice.
    qtLicense license(this);
    license.exec();
}
