// The per-resource query of the search: carrier identity, card positions and their model codes.
// It runs on pool threads for LAN resources, so it touches nothing but its own record.
#include "qx2150fp_resourceInfo.h"

#include <cstring>

#include "qx2150.h"

namespace {

// Register of a multi-variant card that holds its two-letter variant code.
constexpr ViInt32 variantRegister = 0xFC;

QString latin1Text(const char *buffer, size_t size)
{
    // strnlen stops at the first zero byte or at the end of the buffer, so a buffer filled to the
    // last byte without a terminator is not read past its size.
    return QString::fromLatin1(buffer, qsizetype(strnlen(buffer, size)));
}

} // namespace

// Whole codes are matched first, then one group by mask: 0x9298 & 0xFCFF is 0x9098, so 0x9098,
// 0x9198, 0x9298 and 0x9398 all show as 0x6711. Any other code passes through unchanged.
quint16 qx2150fp_displayModelCode(quint16 rawCode)
{
    switch (rawCode) {
    case 0x7070:
        return 0x6410;
    case 0x9010:
        return 0x6310;
    case 0xA0D8:
        return 0x6210;
    case 0xA258:
        return 0x6211;
    default:
        break;
    }
    // Bits 8 and 9 carry the variant of this model.
    if ((rawCode & 0xFCFF) == 0x9098)
        return 0x6711;
    return rawCode;
}

qint16 qx2150fp_displayCarrierCode(quint16 rawCode)
{
    // Carrier 2753 is a variant of 2170 and is shown as such.
    return rawCode == 2753 ? qint16(2170) : qint16(rawCode);
}

// 0x4142 gives "-AB" and 0x4100 gives "-A". The low byte counts only after a non-zero high byte,
// so 0x0042 gives just "-", as 0 does.
QString qx2150fp_variantSuffix(quint16 registerValue)
{
    QString suffix = QStringLiteral("-");
    const char high = char(registerValue >> 8);
    const char low = char(registerValue & 0xFF);
    if (high != 0) {
        suffix += QLatin1Char(high);
        if (low != 0)
            suffix += QLatin1Char(low);
    }
    return suffix;
}

void getResourceInfo(getResourceInfo_params_t *params)
{
    if (params->done)
        return;
    // The query fills a copy that is stored only at the end, so an early return leaves the
    // caller's record as it was.
    ResourceInfo info = params->resource;

    ViSession vi = 0;
    const QByteArray name = info.descriptor.toLatin1();
    if (viOpen(params->defaultRM, name.constData(), VI_NULL, 0, &vi) < 0)
        return;

    CarrierContext context;
    std::memset(&context, 0, sizeof context);
    context.rmSession = params->defaultRM;
    if (qx2150_openCarrier(vi, &context) < 0) {
        viClose(vi);
        return;
    }
    CarrierHandle *handle = context.handle;
    const CarrierInfo *carrier = handle ? handle->info : nullptr;
    // ops stays null without a handle or a getInterface function; the cards are then still listed,
    // but without variant suffixes.
    const CarrierOps1 *ops = nullptr;
    if (handle && handle->getInterface)
        ops = static_cast<const CarrierOps1 *>(handle->getInterface(handle, 1, 1));

    // Index 0 asks for the carrier's own code; the card positions start at 1.
    const qint16 carrierCode =
        carrier ? qx2150fp_displayCarrierCode(qx2150_modelCode(carrier, 0)) : qint16(0);

    ViUInt16 interfaceType = 0;
    if (viGetAttribute(vi, VI_ATTR_INTF_TYPE, &interfaceType) < 0)
        interfaceType = 0; // never take the LAN branch on a failed read
    if (interfaceType == VI_INTF_TCPIP) {
        char address[VI_FIND_BUFLEN] = {};
        viGetAttribute(vi, VI_ATTR_TCPIP_ADDR, address);
        const QString addressText = latin1Text(address, sizeof address);
        // Both texts go into a single arg() call, so a percent sign in the address is not taken
        // for a place marker.
        info.systemText = {
            QStringLiteral("%1 - %2 LXI").arg(addressText, QString::number(carrierCode))};
        info.lanAddress = addressText;
    } else {
        ViInt16 slot = -1;
        if (viGetAttribute(vi, VI_ATTR_SLOT, &slot) < 0)
            slot = -1;
        info.systemText = {QStringLiteral("Slot %1 - %2 MB").arg(slot).arg(carrierCode)};
        info.lanAddress.clear();
    }

    const int positions = carrier ? carrier->fcCount : 0;
    for (int i = 1; i <= positions; ++i) {
        // Empty positions get no row, so a row's index is not its position: cards at 1 and 3 fill
        // rows 0 and 1.
        const quint16 rawCode = qx2150_modelCode(carrier, i);
        if (rawCode == 0)
            continue;
        const quint16 displayCode = qx2150fp_displayModelCode(rawCode);
        // Cleared on each turn, or the suffix of an earlier card would be appended to this one's
        // code.
        info.modelSuffix.clear();
        if (ops && ops->readFcReg16 && (displayCode == 0x6216 || displayCode == 0x6224)) {
            ViUInt16 value = 0;
            if (ops->readFcReg16(handle, ViUInt16(i), variantRegister, &value) < 0)
                value = 0;
            info.modelSuffix = qx2150fp_variantSuffix(value);
        }
        info.cardRows.append(
            {QStringLiteral("FC %1").arg(i),
             QStringLiteral("%1").arg(displayCode, 4, 16, QLatin1Char(' ')) + info.modelSuffix});
        // The support check takes the raw code, not the displayed one. One entry is added to each
        // list per card, which keeps the two parallel.
        info.cardNumbers.append(params->fc->isSupported(rawCode) ? i : 0);
    }

    params->resource = info;
    // The carrier was opened on this session, so it is closed before the session is.
    qx2150_closeCarrier(&context);
    viClose(vi);
}
