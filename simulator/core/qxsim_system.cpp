// Reading a system description with Qt's JSON parser into the plain records of the simulation.
// Unknown keys are refused, so that a misspelt key is reported instead of silently ignored.
#include "qxsim_system.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstring>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qxsim::core {

namespace {

class Reader
{
public:
    QString error;

    bool keys(const QJsonObject &obj, const QStringList &allowed, const QString &where)
    {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (!allowed.contains(it.key()))
                return fail(QStringLiteral("%1: unknown key \"%2\"").arg(where, it.key()));
        }
        return true;
    }

    bool fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
        return false;
    }

    // Numbers may be written as JSON numbers or as texts in C notation ("0x4716", "-3").
    bool number(const QJsonValue &v, double *out, const QString &where)
    {
        if (v.isDouble()) {
            *out = v.toDouble();
            return true;
        }
        if (v.isString()) {
            bool ok = false;
            const QString s = v.toString().trimmed();
            const qlonglong i = s.toLongLong(&ok, 0);
            if (ok) {
                *out = double(i);
                return true;
            }
            const qulonglong u = s.toULongLong(&ok, 0);
            if (ok) {
                *out = double(u);
                return true;
            }
        }
        return fail(QStringLiteral("%1: a number is expected").arg(where));
    }

    template <class T>
    bool integer(const QJsonObject &obj, const char *key, T *out, const QString &where, double lo,
                 double hi)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        double d = 0;
        const QString at = where + QLatin1Char('.') + QLatin1String(key);
        if (!number(v, &d, at))
            return false;
        if (d != std::floor(d) || d < lo || d > hi)
            return fail(QStringLiteral("%1: %2 is out of range").arg(at).arg(d));
        *out = T(int64_t(d));
        return true;
    }

    // Statuses are 32-bit: "0xBFFF0015" and -1073807339 are the same value.
    bool status(const QJsonObject &obj, const char *key, ViStatus *out, const QString &where)
    {
        int64_t v = *out;
        if (!integer(obj, key, &v, where, -2147483648.0, 4294967295.0))
            return false;
        *out = ViStatus(uint32_t(v));
        return true;
    }

    bool real(const QJsonObject &obj, const char *key, double *out, const QString &where)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        return v.isUndefined() || number(v, out, where + QLatin1Char('.') + QLatin1String(key));
    }

    bool boolean(const QJsonObject &obj, const char *key, bool *out, const QString &where)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(QStringLiteral("%1.%2: true or false is expected").arg(where, key));
        *out = v.toBool();
        return true;
    }

    bool text(const QJsonObject &obj, const char *key, QByteArray *out, const QString &where)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return fail(QStringLiteral("%1.%2: a text is expected").arg(where, key));
        *out = v.toString().toLatin1();
        return true;
    }

    // A list member; absent means empty, any other type is refused (it would read as empty).
    bool array(const QJsonObject &obj, const char *key, QJsonArray *out, const QString &where)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        *out = QJsonArray();
        if (v.isUndefined())
            return true;
        if (!v.isArray())
            return fail(QStringLiteral("%1: an array is expected").arg(member(where, key)));
        *out = v.toArray();
        return true;
    }

    // An object member; absent means empty, as for array().
    bool optionalObject(const QJsonObject &obj, const char *key, QJsonObject *out,
                        const QString &where)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        *out = QJsonObject();
        return v.isUndefined() || object(v, out, member(where, key));
    }

    static QString member(const QString &where, const char *key)
    {
        return where.isEmpty() ? QLatin1String(key) : where + QLatin1Char('.') + QLatin1String(key);
    }

    bool object(const QJsonValue &v, QJsonObject *out, const QString &where)
    {
        if (!v.isObject())
            return fail(QStringLiteral("%1: an object is expected").arg(where));
        *out = v.toObject();
        return true;
    }

    bool window(const QJsonObject &parent, const char *key, EventWindow *out, const QString &where)
    {
        const QJsonValue v = parent.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        QJsonObject obj;
        const QString at = where + QLatin1Char('.') + QLatin1String(key);
        if (!object(v, &obj, at) || !keys(obj, {"start", "length"}, at))
            return false;
        out->start = 0;
        if (!real(obj, "start", &out->start, at) || !real(obj, "length", &out->length, at))
            return false;
        if (out->start < 0 || out->length < 0)
            return fail(QStringLiteral("%1: times must not be negative").arg(at));
        return true;
    }

    bool frame(const QJsonValue &v, StatusFrame *out, const QString &where)
    {
        QJsonObject obj;
        if (!object(v, &obj, where) ||
            !keys(obj, {"state", "errors", "limits", "pending", "status"}, where))
            return false;
        return integer(obj, "state", &out->state, where, 0, 65535) &&
               integer(obj, "errors", &out->errors, where, 0, 65535) &&
               integer(obj, "limits", &out->limits, where, 0, 65535) &&
               integer(obj, "pending", &out->pending, where, 0, 4294967295.0) &&
               status(obj, "status", &out->status, where);
    }

    bool noise(const QJsonObject &channel, SignalNoise *out, const QString &where)
    {
        // Absent, it reads as an empty object: every level stays 0.
        QJsonObject obj;
        const QString at = member(where, "noise");
        if (!optionalObject(channel, "noise", &obj, where) ||
            !keys(obj, {"whitePM", "whiteFM", "flickerFM", "randomWalkFM", "drift"}, at) ||
            !real(obj, "whitePM", &out->whitePM, at) || !real(obj, "whiteFM", &out->whiteFM, at) ||
            !real(obj, "flickerFM", &out->flickerFM, at) ||
            !real(obj, "randomWalkFM", &out->randomWalkFM, at) ||
            !real(obj, "drift", &out->drift, at))
            return false;
        for (double level : {out->whitePM, out->whiteFM, out->flickerFM, out->randomWalkFM}) {
            if (!(level >= 0 && level < 1))
                return fail(QStringLiteral("%1: 0 <= level < 1 is expected").arg(at));
        }
        if (!(std::abs(out->drift) <= 1))
            return fail(QStringLiteral("%1.drift: -1 to 1 per second is expected").arg(at));
        return true;
    }

    bool channel(const QJsonValue &v, Card *card, int index, const QString &where)
    {
        QJsonObject obj;
        if (!object(v, &obj, where) ||
            !keys(obj,
                  {"frequency", "jitter", "noise", "duty", "low", "high", "pulseCounterFails",
                   "trigger", "queuedIntervals", "pulseReadings"},
                  where))
            return false;
        ChannelSignal &s = card->channels[size_t(index)];
        if (!real(obj, "frequency", &s.frequency, where) ||
            !real(obj, "jitter", &s.jitter, where) || !real(obj, "duty", &s.duty, where) ||
            !real(obj, "low", &s.low, where) || !real(obj, "high", &s.high, where) ||
            !boolean(obj, "pulseCounterFails", &s.pulseCounterFails, where) ||
            !window(obj, "trigger", &s.trigger, where) || !noise(obj, &s.noise, where))
            return false;
        if (s.frequency < 0 || s.jitter < 0 || s.jitter >= 1 || s.duty <= 0 || s.duty >= 1)
            return fail(QStringLiteral("%1: frequency >= 0, 0 <= jitter < 1 and 0 < duty < 1 "
                                       "are expected")
                            .arg(where));
        QJsonArray queued, readings;
        if (!array(obj, "queuedIntervals", &queued, where) ||
            !array(obj, "pulseReadings", &readings, where))
            return false;
        for (const QJsonValue &x : queued) {
            double d = 0;
            if (!number(x, &d, where + QStringLiteral(".queuedIntervals")))
                return false;
            card->queuedIntervals[size_t(index)].push_back(d);
        }
        for (qsizetype i = 0; i < readings.size(); ++i) {
            QJsonObject r;
            const QString at = QStringLiteral("%1.pulseReadings[%2]").arg(where).arg(i);
            PulseReading p;
            if (!object(readings[i], &r, at) || !keys(r, {"count", "status"}, at) ||
                !integer(r, "count", &p.count, at, 0, 4294967295.0) ||
                !status(r, "status", &p.status, at))
                return false;
            card->pulseReadings[size_t(index)].append(p);
        }
        return true;
    }

    bool card(const QJsonValue &v, std::shared_ptr<const Card> *out, const QString &where)
    {
        QJsonObject obj;
        if (!object(v, &obj, where) ||
            !keys(obj,
                  {"serial", "subtype", "revision", "blockRead", "fifoSize", "gate",
                   "commonTrigger", "channels", "statusScript"},
                  where))
            return false;
        auto c = std::make_shared<Card>();
        if (!integer(obj, "serial", &c->serial, where, 0, 4294967295.0) ||
            !text(obj, "subtype", &c->subtype, where) ||
            !text(obj, "revision", &c->revision, where) ||
            !boolean(obj, "blockRead", &c->blockRead, where) ||
            !integer(obj, "fifoSize", &c->fifoSize, where, 1, 1 << 24) ||
            !window(obj, "gate", &c->gate, where) ||
            !window(obj, "commonTrigger", &c->commonTrigger, where))
            return false;
        if (c->subtype.size() != 2)
            return fail(QStringLiteral("%1.subtype: two letters are expected").arg(where));
        QJsonArray channels, script;
        if (!array(obj, "channels", &channels, where) ||
            !array(obj, "statusScript", &script, where))
            return false;
        if (channels.size() > 8)
            return fail(QStringLiteral("%1.channels: at most 8 channels").arg(where));
        for (qsizetype i = 0; i < channels.size(); ++i) {
            if (!channel(channels[i], c.get(), int(i),
                         QStringLiteral("%1.channels[%2]").arg(where).arg(i)))
                return false;
        }
        for (qsizetype i = 0; i < script.size(); ++i) {
            StatusFrame f;
            if (!frame(script[i], &f, QStringLiteral("%1.statusScript[%2]").arg(where).arg(i)))
                return false;
            c->statusScript.append(f);
        }
        *out = c;
        return true;
    }

    bool carrier(const QJsonValue &v, Carrier *out, const QString &where)
    {
        QJsonObject obj;
        if (!object(v, &obj, where) ||
            !keys(obj, {"code", "operationTable1", "positions", "reportedPositions"}, where))
            return false;
        if (!integer(obj, "code", &out->code, where, 0, 65535) ||
            !boolean(obj, "operationTable1", &out->operationTable1, where))
            return false;
        QJsonArray positions;
        if (!array(obj, "positions", &positions, where))
            return false;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const QString at = QStringLiteral("%1.positions[%2]").arg(where).arg(i);
            CardPosition p;
            QJsonObject po;
            if (positions[i].isNull()) {
                out->positions.push_back(p);
                continue;
            }
            if (!object(positions[i], &po, at) || !keys(po, {"code", "register", "card"}, at))
                return false;
            if (po.contains(QLatin1String("card"))) {
                p.code = 0x4716;
                if (!card(po.value(QLatin1String("card")), &p.card, at + QStringLiteral(".card")))
                    return false;
            }
            if (!integer(po, "code", &p.code, at, 0, 65535) ||
                !integer(po, "register", &p.reg0xFC, at, 0, 65535))
                return false;
            if (p.card && p.code != 0x4716)
                return fail(QStringLiteral("%1: a card is described only for code 0x4716").arg(at));
            if (!p.card && p.code == 0x4716)
                p.card = std::make_shared<Card>();
            out->positions.push_back(p);
        }
        // The block holds the codes of the listed positions only, so a reported N may not exceed
        // them: a caller trusting N would read past the block.
        return integer(obj, "reportedPositions", &out->reportedPositions, where, -1000000,
                       double(out->positions.size()));
    }

    bool fault(const QJsonValue &v, Fault *out, const QString &where)
    {
        QJsonObject obj;
        if (!object(v, &obj, where) || !keys(obj,
                                             {"function", "status", "skip", "count", "channel",
                                              "descriptor", "session", "attribute", "out"},
                                             where))
            return false;
        QByteArray function, descriptor, outMode = "untouched";
        if (!text(obj, "function", &function, where) ||
            !status(obj, "status", &out->status, where) ||
            !integer(obj, "skip", &out->skip, where, 0, 1e9) ||
            !integer(obj, "count", &out->count, where, -1, 1e9) ||
            !integer(obj, "channel", &out->channel, where, -1, 8) ||
            !text(obj, "descriptor", &descriptor, where) ||
            !integer(obj, "session", &out->session, where, 0, 4294967295.0) ||
            !integer(obj, "attribute", &out->attribute, where, 0, 4294967295.0) ||
            !text(obj, "out", &outMode, where))
            return false;
        if (function.isEmpty())
            return fail(QStringLiteral("%1.function: a function name is expected").arg(where));
        out->function = QString::fromLatin1(function);
        out->descriptor = QString::fromLatin1(descriptor);
        if (outMode == "untouched")
            out->out = OutValues::Untouched;
        else if (outMode == "written")
            out->out = OutValues::Written;
        else if (outMode == "poison")
            out->out = OutValues::Poison;
        else
            return fail(QStringLiteral("%1.out: untouched, written or poison").arg(where));
        return true;
    }

    bool resource(const QJsonValue &v, System *system, const QJsonObject &carriers, int index)
    {
        const QString where = QStringLiteral("resources[%1]").arg(index);
        QJsonObject obj;
        if (!object(v, &obj, where) ||
            !keys(obj,
                  {"descriptor", "interfaceType", "slot", "address", "hostName", "deviceName",
                   "openStatus", "openLatencyMs", "carrier"},
                  where))
            return false;
        Resource r;
        if (!text(obj, "descriptor", &r.descriptor, where))
            return false;
        if (!r.descriptor.contains("::"))
            return fail(
                QStringLiteral("%1.descriptor: a VISA resource descriptor is expected").arg(where));
        r.canonical = canonicalDescriptor(r.descriptor);
        r.interfaceType = interfaceTypeOf(r.descriptor);
        if (r.interfaceType == VI_INTF_VXI || r.interfaceType == VI_INTF_GPIB_VXI) {
            // VXI0::3::INSTR is the device at logical address 3; its slot is given separately
            // when it differs.
            const QList<QByteArray> parts = r.descriptor.split(':');
            if (parts.size() >= 3)
                r.slot = parts[2].toInt();
        }
        if (r.interfaceType == VI_INTF_TCPIP) {
            const QList<QByteArray> parts = r.descriptor.split(':');
            // TCPIP0::<address or host name>::<device>::INSTR
            static const QRegularExpression ipv4(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
            if (parts.size() >= 3)
                (ipv4.match(QString::fromLatin1(parts[2])).hasMatch() ? r.address : r.hostName) =
                    parts[2];
            if (r.descriptor.toUpper().endsWith("::INSTR"))
                r.deviceName = parts.size() >= 7 ? parts[4] : QByteArray("inst0");
        }
        if (!integer(obj, "interfaceType", &r.interfaceType, where, 0, 65535) ||
            !integer(obj, "slot", &r.slot, where, -1, 32767) ||
            !text(obj, "address", &r.address, where) ||
            !text(obj, "hostName", &r.hostName, where) ||
            !text(obj, "deviceName", &r.deviceName, where) ||
            !status(obj, "openStatus", &r.openStatus, where) ||
            !integer(obj, "openLatencyMs", &r.openLatencyMs, where, 0, 600000))
            return false;
        if (r.interfaceType == VI_INTF_TCPIP && r.hostName.isEmpty())
            r.hostName = r.address;
        if (r.interfaceType == VI_INTF_TCPIP && r.address.isEmpty())
            r.address = r.hostName;
        const QJsonValue c = obj.value(QLatin1String("carrier"));
        if (c.isString()) {
            const QString name = c.toString();
            for (size_t i = 0; i < system->carriers.size(); ++i) {
                if (system->carriers[i].name == name)
                    r.carrier = int(i);
            }
            if (r.carrier < 0) {
                if (!carriers.contains(name))
                    return fail(QStringLiteral("%1.carrier: no carrier \"%2\"").arg(where, name));
                Carrier carrier;
                carrier.name = name;
                if (!this->carrier(carriers.value(name), &carrier,
                                   QStringLiteral("carriers.%1").arg(name)))
                    return false;
                system->carriers.push_back(carrier);
                r.carrier = int(system->carriers.size() - 1);
            }
        } else if (!c.isUndefined()) {
            Carrier carrier;
            if (!this->carrier(c, &carrier, where + QStringLiteral(".carrier")))
                return false;
            system->carriers.push_back(carrier);
            r.carrier = int(system->carriers.size() - 1);
        }
        system->resources.push_back(r);
        return true;
    }
};

bool failRead(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool parseSystem(const QByteArray &json, System *system, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    Reader reader;
    System result;
    if (doc.isNull()) {
        reader.fail(QStringLiteral("JSON error at offset %1: %2")
                        .arg(parseError.offset)
                        .arg(parseError.errorString()));
    } else if (!doc.isObject()) {
        reader.fail(QStringLiteral("the description must be a JSON object"));
    } else {
        const QJsonObject root = doc.object();
        if (reader.keys(
                root,
                {"resources", "carriers", "faults", "findCountExcess", "textOutputs", "errorTexts"},
                QStringLiteral("system")) &&
            reader.integer(root, "findCountExcess", &result.findCountExcess,
                           QStringLiteral("system"), 0, 1e6)) {
            QJsonObject carriers;
            QJsonArray resources, faults;
            reader.optionalObject(root, "carriers", &carriers, QString());
            reader.array(root, "resources", &resources, QString());
            reader.array(root, "faults", &faults, QString());
            for (qsizetype i = 0; i < resources.size() && reader.error.isEmpty(); ++i)
                reader.resource(resources[i], &result, carriers, int(i));
            for (qsizetype i = 0; i < faults.size() && reader.error.isEmpty(); ++i) {
                Fault f;
                if (reader.fault(faults[i], &f, QStringLiteral("faults[%1]").arg(i)))
                    result.faults.append(f);
            }
            QJsonObject texts;
            if (reader.error.isEmpty() &&
                reader.optionalObject(root, "errorTexts", &texts, QString())) {
                for (auto it = texts.begin(); it != texts.end() && reader.error.isEmpty(); ++it) {
                    QJsonObject entry{{QStringLiteral("status"), it.key()},
                                      {QStringLiteral("text"), it.value()}};
                    ViStatus status = 0;
                    QByteArray text;
                    const QString at = QStringLiteral("errorTexts.%1").arg(it.key());
                    if (reader.status(entry, "status", &status, at) &&
                        reader.text(entry, "text", &text, at))
                        result.errorTexts.append({status, text});
                }
            }
            QJsonObject to;
            if (reader.error.isEmpty() &&
                reader.optionalObject(root, "textOutputs", &to, QString()) &&
                reader.keys(to, {"fullSize", "terminate"}, QStringLiteral("textOutputs"))) {
                reader.boolean(to, "fullSize", &result.textFullSize, QStringLiteral("textOutputs"));
                reader.boolean(to, "terminate", &result.textTerminate,
                               QStringLiteral("textOutputs"));
            }
        }
    }
    if (!reader.error.isEmpty()) {
        if (error)
            *error = reader.error;
        return false;
    }
    *system = std::move(result);
    return true;
}

bool readSystemFile(const QString &path, QByteArray *json, QString *error)
{
    // Looked at before it is opened: opening a FIFO blocks, and a device may never end.
    const QFileInfo info(path);
    if (!info.exists())
        return failRead(error, QStringLiteral("no such file"));
    if (!info.isFile())
        return failRead(error, QStringLiteral("not a regular file"));
    QFile file(path);
#ifdef Q_OS_UNIX
    // Opened without blocking and looked at again: it may have been replaced meanwhile.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failRead(error, QString::fromLocal8Bit(strerror(errno)));
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failRead(error, QStringLiteral("not a regular file"));
    }
#else
    if (!file.open(QIODevice::ReadOnly))
        return failRead(error, file.errorString());
#endif
    *json = file.read(kMaxSystemFileSize + 1);
    if (json->size() > kMaxSystemFileSize) {
        json->clear();
        return failRead(error, QStringLiteral("larger than %1 bytes").arg(kMaxSystemFileSize));
    }
    return true;
}

uint16_t interfaceTypeOf(const QByteArray &descriptor)
{
    const QByteArray d = descriptor.toUpper();
    struct Prefix
    {
        const char *text;
        uint16_t type;
    };
    // GPIB-VXI before GPIB: the longer prefix wins.
    static const Prefix prefixes[] = {{"GPIB-VXI", VI_INTF_GPIB_VXI},
                                      {"GPIB", VI_INTF_GPIB},
                                      {"VXI", VI_INTF_VXI},
                                      {"ASRL", VI_INTF_ASRL},
                                      {"PXI", VI_INTF_PXI},
                                      {"TCPIP", VI_INTF_TCPIP},
                                      {"USB", VI_INTF_USB}};
    for (const Prefix &p : prefixes) {
        if (d.startsWith(p.text))
            return p.type;
    }
    return 0;
}

QByteArray canonicalDescriptor(const QByteArray &descriptor)
{
    QByteArray d = descriptor.trimmed().toUpper();
    static const QRegularExpression board(QStringLiteral("^(GPIB-VXI|GPIB|VXI|ASRL|PXI|TCPIP|USB)"
                                                         "(\\d*)::(.*)$"));
    const QRegularExpressionMatch m = board.match(QString::fromLatin1(d));
    if (!m.hasMatch())
        return d;
    const QString number = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    QString rest = m.captured(3);
    if (m.captured(1) == QLatin1String("TCPIP")) {
        const QStringList parts = rest.split(QStringLiteral("::"));
        if (parts.size() == 2 && parts[1] == QLatin1String("INSTR"))
            rest = parts[0] + QStringLiteral("::INST0::INSTR");
    }
    return (m.captured(1) + number + QStringLiteral("::") + rest).toLatin1();
}

} // namespace qxsim::core
