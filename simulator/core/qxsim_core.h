// The one simulated system of the process, shared by the VISA, carrier and driver faces and by
// the control interface: the system description, every open session, find list and carrier
// context, the faults, the journal and the clock. Every member function is thread-safe.
#pragma once

#include <QByteArray>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "qx2150.h"
#include "qxsim_clock.h"
#include "qxsim_engine.h"
#include "qxsim_faults.h"
#include "qxsim_journal.h"
#include "qxsim_system.h"

namespace qxsim::core {

class Core
{
public:
    static Core &instance();

    Journal journal;
    FaultTable faults;
    Clock clock;

    // ---- System
    bool load(const QByteArray &json, QString *error);
    // QX_SIM_SYSTEM's file, or the default system when it names none.
    void loadFromEnvironment();
    void resetAll();

    struct TextMode
    {
        bool fullSize = false;
        bool terminate = true;
    };
    TextMode textMode() const;
    void setTextMode(TextMode mode);
    void setFindCountExcess(int extra);

    // ---- VISA
    ViSession openResourceManager();
    ViStatus openInstrument(ViSession rm, const QByteArray &name, ViSession *vi);
    ViStatus close(ViObject object);
    ViStatus find(ViSession rm, const QByteArray &expression, ViFindList *list, ViUInt32 *count,
                  QByteArray *first);
    ViStatus findNext(ViFindList list, QByteArray *descriptor);
    struct Attribute
    {
        enum Kind
        {
            Int16,
            UInt16,
            Text
        } kind = Int16;
        int value = 0;
        QByteArray text;
    };
    ViStatus attribute(ViObject object, ViAttr attribute, Attribute *out);
    // Canonical descriptor of the resource behind a session, find list or carrier handle.
    QByteArray descriptorOf(ViObject object);
    QByteArray descriptorOfHandle(const CarrierHandle *handle);

    // ---- Carrier library
    ViStatus openCarrier(ViSession vi, CarrierContext *context, qx2150_getInterface_t getInterface,
                         qx2150_readFcReg16_t readFcReg16);
    ViStatus closeCarrier(CarrierContext *context);
    void *carrierInterface(CarrierHandle *handle, ViInt32 index, ViInt32 version);
    ViStatus readFcReg16(CarrierHandle *handle, ViUInt16 position, ViInt32 offset, ViUInt16 *value);
    ViSession sessionOfHandle(const CarrierHandle *handle);

    // ---- Driver
    ViStatus openDriver(const QByteArray &resources, ViUInt16 position, ViSession *vi);
    ViStatus closeDriver(ViSession vi);
    std::shared_ptr<Engine> engine(ViSession vi);
    std::vector<std::shared_ptr<Engine>> engines();
    ViSession lastDriverSession();

    // ---- Bookkeeping
    int openObjectCount();

private:
    Core();
    static void atExit();
    void install(System &&system);
    int resourceIndex(const QByteArray &name) const;
    // Finds the resource `name` and waits out its open latency with the lock released. Returns
    // its open status or why it cannot be reached; *index is valid while `lock` is held.
    ViStatus reachResource(std::unique_lock<std::mutex> &lock, const QByteArray &name, int *index);
    ViSession newId() { return m_nextId++; }

    enum class Kind
    {
        ResourceManager,
        Instrument,
        FindList,
        Driver
    };
    struct Object
    {
        explicit Object(Kind k = Kind::Instrument) : kind(k) {}
        Kind kind;
        ViSession rm = 0; // manager through which it was opened
        int resource = -1;
        std::vector<int> found; // find list: resource indices still to deliver
        size_t next = 0;
        int extra = 0; // find list: matches reported beyond the resources
        ViUInt16 position = 0;
        std::shared_ptr<Engine> engine;
    };
    struct CarrierRecord
    {
        ViSession vi = 0;
        int resource = -1;
        int carrier = -1;
        std::unique_ptr<CarrierHandle> handle;
        std::vector<ViByte> info;
        std::unique_ptr<CarrierOps1> ops;
    };

    mutable std::mutex m_mutex;
    System m_system;
    std::map<ViObject, Object> m_objects;
    std::map<const CarrierHandle *, CarrierRecord> m_carriers;
    ViSession m_nextId = 0x10001;
    ViSession m_lastDriver = 0;
    uint64_t m_generation = 0; // grows with every new system
};

} // namespace qxsim::core
