// A card descriptor for the fuzzers: a model code and the one raw code it supports; it opens
// nothing, since no fuzzer gets as far as opening a card.
#pragma once

#include "qx2150fp_genFC.h"

class FuzzDescriptor : public qx2150fp_genFC
{
public:
    explicit FuzzDescriptor(qint32 code) { modelCode = code; }

    bool isSupported(ViUInt16 code) const override { return code == ViUInt16(modelCode); }
    QString getDescription() override { return {}; }
    QString getCopyright() override { return {}; }
    QString getVersion() override { return {}; }
    QString getDriverRevision() override { return {}; }
    QString getErrorMessage(ViStatus) override { return {}; }
    ViStatus init(const char *, const ViUInt16 *, ViBoolean, ViBoolean, ViSession *) override
    {
        return -1;
    }
    ViStatus initRemember(const char *, const ViUInt16 *, ViInt16, ViBoolean, ViBoolean,
                          ViSession *) override
    {
        return -1;
    }
    ViStatus reinit(ViSession *) override { return -1; }
    ViStatus close(ViSession) override { return 0; }
};
