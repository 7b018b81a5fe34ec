// The counter card's descriptor: what the family framework needs to know about the 4716 and how
// it opens and closes sessions through the card's instrument driver.
#pragma once

#include "qx2150fp_genFC.h"

class qx4716_fc : public qx2150fp_genFC
{
public:
    static constexpr int MaxResourceNameLength = 2047;

    qx4716_fc();

    bool isSupported(ViUInt16 modelCode) const override;
    QString getDescription() override;
    QString getCopyright() override;
    QString getVersion() override;
    QString getDriverRevision() override;
    QString getErrorMessage(ViStatus status) override;
    ViStatus init(const char *resourceName, const ViUInt16 *fcNumbers, ViBoolean idQuery,
                  ViBoolean reset, ViSession *vi) override;
    // Keeps at most MaxResourceNameLength characters of the descriptor and the first `count`
    // card numbers, `count` clamped to 0..maxCards.
    ViStatus initRemember(const char *resourceName, const ViUInt16 *fcNumbers, ViInt16 count,
                          ViBoolean idQuery, ViBoolean reset, ViSession *vi) override;
    // Opens the kept resource again, always with ID query and reset.
    ViStatus reinit(ViSession *vi) override;
    ViStatus close(ViSession vi) override;

    // Kept by initRemember for reinit; empty and zero before the first initRemember.
    char resourceName[MaxResourceNameLength + 1] = {};
    ViUInt16 fcNumbers[maxCards] = {};
};
