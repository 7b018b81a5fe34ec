// Construction and destruction of the function-card window: the connection flow, the header texts
// naming the connected card and its carrier, and the About dialog with the software revisions.
#include "qx2150fp_AppFC.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPushButton>

#include <cstring>
#include <memory>

#include "qx2150.h"
#include "qx2150fp_about.h"
#include "qx2150fp_fcSelect.h"
#include "qx2150fp_modelText.h"
#include "qx2150fp_platformKind.h"

namespace {

// A zero-filled VISA string buffer read as Latin-1; a missing terminator ends at the buffer's end.
QString latin1Text(const char *buffer, size_t size)
{
    return QString::fromLatin1(buffer, qsizetype(strnlen(buffer, size)));
}

} // namespace

qx2150fp_AppFC::qx2150fp_AppFC(qx2150fp_genFC *descriptor, int multiSelection, bool startInDemo)
    : fcDescriptor(descriptor)
{
    d_vi = 0;
    const QString modelText = qx2150fp_modelText(fcDescriptor->modelCode);

    auto select = std::make_unique<qx2150fp_fcSelect>(fcDescriptor, multiSelection);
    if (startInDemo) {
        demoMode = 1;
    } else {
        select->setWindowIcon(QIcon(windowIconPixmap()));
        centerOnScreen(select.get());
        if (select->selectCard()) {
            demoMode = select->demoMode;
        } else {
            qx2150fp_endProcess();
            // Only a test's end-of-process handler returns here: leave a window that touches no
            // hardware.
            demoMode = 1;
        }
    }

    d_vi = select->vi;
    for (int i = 0; i < maxCards; ++i)
        fcNumbers[i] = select->fcNumbers[i];
    setDemoMode(demoMode != 0);
    fcCount = select->fcCount;
    if (!demoMode)
        resourceList = select->resourceList;
    select.reset();

    fillHeader(modelText);
    createAboutDialog(modelText);
}

qx2150fp_AppFC::~qx2150fp_AppFC()
{
    if (demoMode == 0)
        fcDescriptor->close(d_vi);
}

void qx2150fp_AppFC::closeEvent(QCloseEvent *event)
{
    qx2150fp_app::closeEvent(event);
}

void qx2150fp_AppFC::fillHeader(const QString &modelText)
{
    QString slotText;
    QString cardText;
    QString hostText;
    if (demoMode != 0) {
        isLxi = false;
        d_vi = 0;
    } else {
        ViInt16 slot = -1;
        if (viGetAttribute(d_vi, VI_ATTR_SLOT, &slot) >= 0) {
            isLxi = false;
            slotText = QStringLiteral("Slot %1").arg(slot);
        } else {
            isLxi = true;
            char deviceName[VI_FIND_BUFLEN] = {};
            if (viGetAttribute(d_vi, VI_ATTR_TCPIP_DEVICE_NAME, deviceName) == VI_SUCCESS)
                slotText = latin1Text(deviceName, sizeof deviceName);
            char hostName[VI_FIND_BUFLEN] = {};
            if (viGetAttribute(d_vi, VI_ATTR_TCPIP_HOSTNAME, hostName) == VI_SUCCESS)
                hostText = latin1Text(hostName, sizeof hostName);
        }
        cardText = QStringLiteral("FC %1").arg(fcNumbers[0]);
    }

    // Learned from the platform, not from how the program was built: a simulated card must never
    // pass for a real one.
    const QString marker = qx2150fp_platformMarker(demoMode != 0, d_vi);
    const QString title =
        QStringLiteral("Korvane ") + modelText + QStringLiteral(" Soft Front Panel");
    QString windowTitle = hostText.isEmpty() ? title : title + QStringLiteral(": ") + hostText;
    QString headerMarker;
    if (!marker.isEmpty()) {
        windowTitle += QStringLiteral(" (") + marker + QLatin1Char(')');
        headerMarker =
            QStringLiteral(" <font color='#c00000'>") + marker + QStringLiteral("</font>");
    }
    setWindowTitle(windowTitle);
    setTitle(QStringLiteral("<html>Korvane ") + modelText + headerMarker + QStringLiteral("<br>") +
             QStringLiteral("<font size='2'>") + fcDescriptor->getDescription() +
             QStringLiteral("</font></html>"));
    setLxiLogo(isLxi);
    setInfoLine1(
        slotText,
        isLxi ? QStringLiteral("Shows which LXI module is connected to the Soft Front Panel")
              : QStringLiteral("Shows which VXI module is connected to the Soft Front Panel"));
    setInfoLine2(cardText,
                 QStringLiteral("Shows which function card is connected to the Soft Front Panel"));
}

void qx2150fp_AppFC::createAboutDialog(const QString &modelText)
{
    // The library writes at most QX2150_REVISION_BUFLEN bytes; the extra zero keeps the text
    // terminated even when it fills the whole buffer.
    char revision[QX2150_REVISION_BUFLEN + 1] = {};
    qx2150_getRevision(revision);

    aboutDialog = new qx2150fp_About(fcDescriptor->getVersion(), fcDescriptor->getDriverRevision(),
                                     modelText, fcDescriptor->getCopyright(), this, revision);
    aboutDialog->setWindowIcon(QIcon(windowIconPixmap()));
    connect(aboutButton, &QPushButton::clicked, aboutDialog, &QWidget::show);
}
