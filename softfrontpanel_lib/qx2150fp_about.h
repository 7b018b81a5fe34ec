// The family's About dialog: panel and card names, copyright, picture, the toolkit's licence and
// version links, the software revisions and one or more pages of hardware information.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

#include <memory>
#include <vector>

#include "qx2150fp_HardwareInfoPage.h"

class QFormLayout;
class QPushButton;

class qx2150fp_About : public QDialog
{
    Q_OBJECT

public:
    // The descriptor's texts (panel version, driver revision, model text such as "4716", copyright
    // line) and the carrier library's revision, whose bytes are Latin-1; a null
    // `commonLibraryRevision` leaves its row out.
    qx2150fp_About(const QString &panelVersion, const QString &driverRevision,
                   const QString &modelText, const QString &copyright, QWidget *parent,
                   const char *commonLibraryRevision);

    // Adds one hardware page. Empty driver revision or panel version keep what the revision rows
    // show. The first page fills the hardware rows; a second one shows the page buttons.
    void addHardwareInfo(QString serialNumber, QString revision, QString deviceModel,
                         QString driverRevision, QString panelVersion);
    // Shows `page` in the value rows; empty driver revision or panel version are left as shown.
    void showPage(const HardwareInfoPage &page);

    // Appends a caption/text row to the revisions box, or to the hardware box when `hardware` is
    // true; there the captions of the three hardware rows also fill the page being assembled.
    void addInfoRow(QString caption, QString text, bool hardware);
    void addDeviceModelRow(QString text);
    void addRevisionRow(QString text);
    void addSerialNumberRow(QString text);

    // Bottom rows of a picture `pictureHeight` high that the dialog shows with a font `fontHeight`
    // pixels high: 28 font heights at most, 8 at least, and never more than the picture has.
    static int pictureRows(int fontHeight, int pictureHeight);

    int pageCount() const { return int(pages.size()); }
    int currentPageIndex() const { return currentPage; }

public slots:
    void next();
    void prev();
    // Runs a fresh licence dialog modally over this one.
    void showLicense();

private:
    enum ValueLabel
    {
        CommonLibraryLabel,
        DriverRevisionLabel,
        PanelVersionLabel,
        DeviceModelLabel,
        RevisionLabel,
        SerialNumberLabel,
        ValueLabelCount
    };

    int currentPage = 0;
    QFormLayout *revisionsForm = nullptr;
    QFormLayout *hardwareForm = nullptr;
    // Held by value: each is destroyed with the dialog's members, before the widget tree.
    QLabel valueLabels[ValueLabelCount];
    QPushButton *nextButton = nullptr;
    QPushButton *prevButton = nullptr;
    HardwareInfoPage newPage;
    std::vector<std::unique_ptr<HardwareInfoPage>> pages;
};
