// Fuzzes the simulator's system-file parser: any text is either refused with a reason or loaded
// as a system that the search's per-resource query can walk (positions, codes, attributes).
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "nulldescriptor.h"
#include "qx2150fp_resourceInfo.h"
#include "qxsim_control.h"
#include "visa.h"

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "system file: %s\n", what);
    std::abort();
}

// Walks at most this many resources of a loaded system; enough to reach every kind of record.
constexpr int maxResources = 64;

void walk()
{
    static NullDescriptor card(0x4716);
    ViSession rm = 0;
    if (viOpenDefaultRM(&rm) != VI_SUCCESS)
        return;
    ViFindList list = 0;
    ViUInt32 count = 0;
    char descriptor[VI_FIND_BUFLEN] = {};
    if (viFindRsrc(rm, "?*INSTR", &list, &count, descriptor) == VI_SUCCESS) {
        for (int i = 0; i < maxResources && count > 0; ++i, --count) {
            getResourceInfo_params_t work;
            work.fc = &card;
            work.defaultRM = rm;
            work.resource.descriptor = QString::fromLatin1(descriptor);
            getResourceInfo(&work);
            if (work.resource.cardRows.size() != work.resource.cardNumbers.size())
                fail("card rows and numbers differ in length");
            if (count > 1 && viFindNext(list, descriptor) != VI_SUCCESS)
                break;
        }
        viClose(list);
    }
    viClose(rm);
}

// The number of instrument resources the simulated VISA lists.
ViUInt32 resourceCount()
{
    ViSession rm = 0;
    if (viOpenDefaultRM(&rm) != VI_SUCCESS)
        return 0;
    ViFindList list = 0;
    ViUInt32 count = 0;
    char descriptor[VI_FIND_BUFLEN] = {};
    if (viFindRsrc(rm, "?*INSTR", &list, &count, descriptor) == VI_SUCCESS)
        viClose(list);
    viClose(rm);
    return count;
}

// A resource may delay its open by up to ten minutes of real time; such systems are only parsed.
bool opensWithoutDelay(const QByteArray &json)
{
    const QJsonArray resources =
        QJsonDocument::fromJson(json).object().value(QLatin1String("resources")).toArray();
    for (const QJsonValue &r : resources) {
        const QJsonValue latency = r.toObject().value(QLatin1String("openLatencyMs"));
        if (!latency.isUndefined() && latency.toVariant().toDouble() != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    // A one-resource system first: a refused text must leave it in place.
    static const QByteArray before = R"({"resources": [{"descriptor": "ASRL7::INSTR"}]})";
    if (!qxsim::loadSystem(before))
        fail("the reference system is refused");
    QString error;
    if (!qxsim::loadSystem(json, &error)) {
        if (error.isEmpty())
            fail("a refused file gives no reason");
        if (resourceCount() != 1)
            fail("a refused file changed the system");
        return 0;
    }
    if (opensWithoutDelay(json))
        walk();
    if (qxsim::openObjectCount() != 0)
        fail("the walk left sessions open");
    return 0;
}
