// A card descriptor that opens nothing, for fuzzers and benchmarks that stop before a card is
// opened: a model code and, unless told otherwise, that one raw code as the code it supports.
#pragma once

#include "qx2150fp_genFC.h"

class NullDescriptor : public qx2150fp_genFC
{
public:
    explicit NullDescriptor(qint32 code, bool supportsOwnCode = true)
        : m_supportsOwnCode(supportsOwnCode)
    {
        modelCode = code;
    }

    bool isSupported(ViUInt16 code) const override
    {
        return m_supportsOwnCode && code == ViUInt16(modelCode);
    }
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

private:
    bool m_supportsOwnCode;
};
