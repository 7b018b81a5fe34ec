// The simulated system's object table and the operations behind the three faces.
#include "qxsim_core.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "qxsim_expression.h"
#include "qxsim_status.h"

namespace qxsim::core {

namespace {

// VI_ATTR_RSRC_MANF_NAME of every session: programs show that they run on a simulated platform.
constexpr char kManufacturerName[] = "Simulated platform (qxsim), no instrument attached";

} // namespace

Core &Core::instance()
{
    // Never destroyed: driver threads and late calls during exit may still reach it. What is
    // left open is reported and the driver threads are ended by atExit().
    static Core *core = new Core;
    return *core;
}

Core::Core()
{
    // This runs inside the initialisation of the static in instance(), so nothing called from here
    // may call instance() again.
    loadFromEnvironment();
    std::atexit(&Core::atExit);
}

void Core::atExit()
{
    Core &core = instance();
    // engines() takes m_mutex itself and the mutex is not recursive, so the list is fetched and
    // the engines are ended before the lock below is taken.
    std::vector<std::shared_ptr<Engine>> engines = core.engines();
    for (const auto &e : engines)
        e->shutdown(2000);
    std::lock_guard lock(core.m_mutex);
    // Indexed by the value of Kind, so the order must follow that enum.
    static const char *const kinds[] = {"resource manager session", "VISA session", "find list",
                                        "driver session"};
    for (const auto &[id, o] : core.m_objects) {
        const QByteArray name =
            o.resource >= 0 ? core.m_system.resources[size_t(o.resource)].descriptor : "";
        fprintf(stderr, "qxsim: still open at exit: %s %u %s\n", kinds[int(o.kind)], id,
                name.constData());
    }
    for (const auto &[handle, r] : core.m_carriers) {
        fprintf(stderr, "qxsim: still open at exit: carrier context of session %u %s\n", r.vi,
                core.m_system.resources[size_t(r.resource)].descriptor.constData());
    }
}

// ---- System -------------------------------------------------------------------------------

bool Core::load(const QByteArray &json, QString *error)
{
    // Parsed into a local first, so a description that fails to parse leaves the running system,
    // its sessions and its generation as they were.
    System system;
    if (!parseSystem(json, &system, error))
        return false;
    install(std::move(system));
    return true;
}

void Core::install(System &&system)
{
    // The engines are collected under the lock but shut down after its release. These shared
    // pointers keep them alive once m_objects is cleared.
    std::vector<std::shared_ptr<Engine>> old;
    {
        std::lock_guard lock(m_mutex);
        for (auto &[id, o] : m_objects) {
            if (o.engine)
                old.push_back(o.engine);
        }
        // Sessions and carrier records hold indices into the resource and carrier tables, so they
        // have to go in the same locked step that replaces the tables. m_nextId is not reset, so
        // an id from the old system does not come to name an object of the new one.
        m_objects.clear();
        m_carriers.clear();
        m_system = std::move(system);
        m_lastDriver = 0;
        // Tells opens that gave up the lock while waiting that the index they found belongs to a
        // table that is gone.
        ++m_generation;
        faults.clear();
        for (const Fault &f : m_system.faults)
            faults.add(f);
        for (const auto &[status, text] : m_system.errorTexts)
            setExtraStatusText(status, text);
    }
    for (const auto &e : old)
        e->shutdown();
}

void Core::loadFromEnvironment()
{
    const QString path = qEnvironmentVariable("QX_SIM_SYSTEM");
    QString error;
    if (path.isEmpty()) {
        load(defaultSystemJson(), &error);
        return;
    }
    QByteArray json;
    // load() runs only when the file could be read, and both report through the same error string,
    // which the message below prints.
    if (readSystemFile(path, &json, &error) && load(json, &error))
        return;
    // An unreadable description gives an empty system rather than a misleading default one.
    fprintf(stderr, "qxsim: QX_SIM_SYSTEM %s: %s; the system is empty\n", qPrintable(path),
            qPrintable(error));
    install(System());
}

void Core::resetAll()
{
    clearExtraStatusTexts(); // before the load, which may bring texts of its own
    loadFromEnvironment();
    journal.clear();
    // The time itself is not set back. An open still waiting on the virtual clock is released by
    // this switch, waits out the rest in real time and then fails, because the load above has
    // changed the generation.
    clock.setVirtual(false);
}

Core::TextMode Core::textMode() const
{
    std::lock_guard lock(m_mutex);
    return {m_system.textFullSize, m_system.textTerminate};
}

void Core::setTextMode(TextMode mode)
{
    std::lock_guard lock(m_mutex);
    m_system.textFullSize = mode.fullSize;
    m_system.textTerminate = mode.terminate;
}

void Core::setFindCountExcess(int extra)
{
    std::lock_guard lock(m_mutex);
    // A negative value counts as 0, so the excess set here cannot push the reported count below
    // the real matches. It applies to later find() calls.
    m_system.findCountExcess = std::max(0, extra);
}

// Does not lock, so the caller must hold m_mutex, and the index is good only as long as it does.
// Canonical forms are compared, not the spelling given; if two resources share one, the first is
// found.
int Core::resourceIndex(const QByteArray &name) const
{
    const QByteArray canonical = canonicalDescriptor(name);
    for (size_t i = 0; i < m_system.resources.size(); ++i) {
        if (m_system.resources[i].canonical == canonical)
            return int(i);
    }
    return -1;
}

// ---- VISA ---------------------------------------------------------------------------------

ViSession Core::openResourceManager()
{
    std::lock_guard lock(m_mutex);
    const ViSession id = newId();
    m_objects[id] = Object(Kind::ResourceManager);
    return id;
}

ViStatus Core::reachResource(std::unique_lock<std::mutex> &lock, const QByteArray &name, int *index)
{
    if (!name.contains("::"))
        return VI_ERROR_INV_RSRC_NAME;
    *index = resourceIndex(name);
    if (*index < 0)
        return VI_ERROR_RSRC_NFOUND;
    const Resource &r = m_system.resources[size_t(*index)];
    // Copied before the lock is released: a new system installed during the wait destroys the
    // table that r refers to, so r must not be used after it.
    const int latency = r.openLatencyMs;
    const ViStatus status = r.openStatus;
    const uint64_t generation = m_generation;
    if (latency > 0) {
        // Other threads open their resources meanwhile. On the virtual clock the open ends when
        // a test has moved time past its latency.
        const double until = clock.now() + latency / 1000.0;
        lock.unlock();
        clock.waitUntil(until);
        lock.lock();
    }
    // With an unchanged generation the index still names the same resource. Otherwise it could
    // point to a different one or past the end, so the open reports the resource as not found.
    return generation == m_generation ? status : VI_ERROR_RSRC_NFOUND;
}

ViStatus Core::openInstrument(ViSession rm, const QByteArray &name, ViSession *vi)
{
    std::unique_lock lock(m_mutex);
    // Asked twice, before and after reachResource(), because that call may release the lock and
    // another thread may close the manager in the meantime.
    auto isManager = [this, rm] {
        const auto it = m_objects.find(rm);
        return it != m_objects.end() && it->second.kind == Kind::ResourceManager;
    };
    if (!isManager())
        return VI_ERROR_INV_OBJECT;
    int index = -1;
    const ViStatus st = reachResource(lock, name, &index);
    // VISA errors are negative. A positive open status is a warning: the session is still created,
    // and the warning is returned with it at the end.
    if (st < 0)
        return st;
    if (!isManager())
        return VI_ERROR_INV_OBJECT; // the manager was closed meanwhile
    const ViSession id = newId();
    Object o{Kind::Instrument};
    o.rm = rm;
    o.resource = index;
    m_objects[id] = o;
    *vi = id;
    return st;
}

ViStatus Core::close(ViObject object)
{
    if (object == VI_NULL)
        return kWarnNullObject;
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(object);
    // A driver session is refused here, since closing it must also shut down its engine, which
    // closeDriver() does.
    if (it == m_objects.end() || it->second.kind == Kind::Driver)
        return VI_ERROR_INV_OBJECT;
    if (it->second.kind == Kind::ResourceManager) {
        // Closing a manager closes whatever was opened through it.
        std::erase_if(m_objects, [object](const auto &entry) {
            return entry.second.rm == object && entry.second.kind != Kind::Driver;
        });
    }
    // Erases only the session or list itself. Carrier contexts opened on a session live in
    // m_carriers and stay until closeCarrier() or a new system removes them.
    m_objects.erase(object);
    return VI_SUCCESS;
}

ViStatus Core::find(ViSession rm, const QByteArray &expression, ViFindList *list, ViUInt32 *count,
                    QByteArray *first)
{
    QRegularExpression re;
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(rm);
    if (it == m_objects.end() || it->second.kind != Kind::ResourceManager)
        return VI_ERROR_INV_OBJECT;
    if (!compileExpression(expression, &re))
        return VI_ERROR_INV_EXPR;
    Object o{Kind::FindList};
    o.rm = rm;
    for (size_t i = 0; i < m_system.resources.size(); ++i) {
        if (re.match(QString::fromLatin1(m_system.resources[i].descriptor)).hasMatch())
            o.found.push_back(int(i));
    }
    // Without a match no list is created, so every stored list has at least one entry and found[0]
    // below is valid.
    if (o.found.empty())
        return VI_ERROR_RSRC_NFOUND;
    // The excess raises only the reported count. With 3 matches and an excess of 2 the caller is
    // told 5, yet findNext() delivers two more descriptors after the first and then answers
    // VI_ERROR_RSRC_NFOUND.
    o.extra = m_system.findCountExcess;
    *count = ViUInt32(o.found.size() + size_t(o.extra));
    *first = m_system.resources[size_t(o.found[0])].descriptor;
    // Entry 0 is handed out by this call, so findNext() starts at the second.
    o.next = 1;
    const ViSession id = newId();
    m_objects[id] = std::move(o);
    if (list)
        *list = id;
    return VI_SUCCESS;
}

ViStatus Core::findNext(ViFindList list, QByteArray *descriptor)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(list);
    if (it == m_objects.end() || it->second.kind != Kind::FindList)
        return VI_ERROR_INV_OBJECT;
    Object &o = it->second;
    // Reaching the end leaves the list open: further calls give the same status until the list is
    // closed.
    if (o.next >= o.found.size())
        return VI_ERROR_RSRC_NFOUND;
    *descriptor = m_system.resources[size_t(o.found[o.next++])].descriptor;
    return VI_SUCCESS;
}

ViStatus Core::attribute(ViObject object, ViAttr attribute, Attribute *out)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(object);
    if (it == m_objects.end())
        return VI_ERROR_INV_OBJECT;
    if (attribute == VI_ATTR_RSRC_MANF_NAME) {
        // What a program learns about the VISA library it runs on: this one says it is simulated.
        *out = {Attribute::Text, 0, QByteArray(kManufacturerName)};
        return VI_SUCCESS;
    }
    if (it->second.resource < 0)
        return VI_ERROR_NSUP_ATTR; // managers and find lists answer none of the others
    const Resource &r = m_system.resources[size_t(it->second.resource)];
    const bool lan = r.interfaceType == VI_INTF_TCPIP;
    switch (attribute) {
    case VI_ATTR_SLOT:
        if (r.slot < 0)
            return VI_ERROR_NSUP_ATTR;
        *out = {Attribute::Int16, r.slot, {}};
        return VI_SUCCESS;
    case VI_ATTR_INTF_TYPE:
        *out = {Attribute::UInt16, r.interfaceType, {}};
        return VI_SUCCESS;
    // The three TCPIP cases fill *out before they decide on support, so a caller must go by the
    // status and not by the content of *out.
    case VI_ATTR_TCPIP_ADDR:
        *out = {Attribute::Text, 0, r.address};
        return lan ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
    case VI_ATTR_TCPIP_HOSTNAME:
        *out = {Attribute::Text, 0, r.hostName};
        return lan ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
    case VI_ATTR_TCPIP_DEVICE_NAME:
        *out = {Attribute::Text, 0, r.deviceName};
        return lan && !r.deviceName.isEmpty() ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

QByteArray Core::descriptorOf(ViObject object)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(object);
    // Managers and find lists keep resource at -1 and so give an empty name, as an unknown object
    // does.
    if (it == m_objects.end() || it->second.resource < 0)
        return {};
    return m_system.resources[size_t(it->second.resource)].canonical;
}

QByteArray Core::descriptorOfHandle(const CarrierHandle *handle)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_carriers.find(handle);
    return it == m_carriers.end() ? QByteArray()
                                  : m_system.resources[size_t(it->second.resource)].canonical;
}

// ---- Carrier library ----------------------------------------------------------------------

ViStatus Core::openCarrier(ViSession vi, CarrierContext *context,
                           qx2150_getInterface_t getInterface, qx2150_readFcReg16_t readFcReg16)
{
    if (!context)
        return kCarrierErrorContext;
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(vi);
    if (it == m_objects.end() || it->second.resource < 0)
        return kCarrierErrorSession;
    // The context must name an open resource manager and have its reserved fields zero. The
    // manager need not be the one through which vi was opened.
    const auto rm = m_objects.find(context->rmSession);
    if (rm == m_objects.end() || rm->second.kind != Kind::ResourceManager ||
        context->reserved0 != 0 || context->reserved1 != 0 || context->reserved2 != 0)
        return kCarrierErrorContext;
    const Resource &r = m_system.resources[size_t(it->second.resource)];
    if (r.carrier < 0)
        return kCarrierErrorNoCarrier;
    const Carrier &c = m_system.carriers[size_t(r.carrier)];
    CarrierRecord rec;
    rec.vi = vi;
    rec.resource = it->second.resource;
    rec.carrier = r.carrier;
    const size_t n = c.positions.size();
    // The block is the fixed part followed by n + 1 codes of 16 bits, the carrier's own first and
    // then one per position. With 4 positions that makes 5 codes, or 10 bytes after the offset.
    rec.info.assign(CARRIERINFO_MODELCODES_OFFSET + 2 * (n + 1), 0);
    // INT32_MIN means that the description sets no count of its own, and the real number is used.
    // Any other value is reported as it is, while the code array keeps its n + 1 entries.
    const ViInt32 count = c.reportedPositions == INT32_MIN ? ViInt32(n) : c.reportedPositions;
    memcpy(rec.info.data() + offsetof(CarrierInfo, fcCount), &count, sizeof count);
    for (size_t i = 0; i <= n; ++i) {
        const ViUInt16 code = i == 0 ? c.code : c.positions[i - 1].code;
        memcpy(rec.info.data() + CARRIERINFO_MODELCODES_OFFSET + 2 * i, &code, 2);
    }
    rec.handle = std::make_unique<CarrierHandle>();
    memset(rec.handle.get(), 0, sizeof(CarrierHandle));
    // Points into the heap buffer of rec.info. Moving the record into the map hands that buffer
    // over without relocating it, so the pointer stays valid; resizing info later would break it.
    rec.handle->info = reinterpret_cast<CarrierInfo *>(rec.info.data());
    rec.handle->getInterface = getInterface;
    // Without a table ops stays null, and carrierInterface() then returns null for this carrier.
    if (c.operationTable1) {
        rec.ops = std::make_unique<CarrierOps1>();
        memset(rec.ops.get(), 0, sizeof(CarrierOps1));
        rec.ops->readFcReg16 = readFcReg16;
    }
    context->handle = rec.handle.get();
    m_carriers[rec.handle.get()] = std::move(rec);
    return VI_SUCCESS;
}

ViStatus Core::closeCarrier(CarrierContext *context)
{
    if (!context)
        return kCarrierErrorContext;
    std::lock_guard lock(m_mutex);
    // The handle serves only as a key and is not dereferenced, so an unknown or already closed one
    // just yields the error. Erasing the record frees the handle, its info block and the operation
    // table together.
    if (!m_carriers.erase(context->handle))
        return kCarrierErrorHandle;
    context->handle = nullptr;
    return VI_SUCCESS;
}

void *Core::carrierInterface(CarrierHandle *handle, ViInt32 index, ViInt32 version)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_carriers.find(handle);
    if (it == m_carriers.end() || index != 1 || version != 1)
        return nullptr;
    return it->second.ops.get();
}

ViStatus Core::readFcReg16(CarrierHandle *handle, ViUInt16 position, ViInt32 offset,
                           ViUInt16 *value)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_carriers.find(handle);
    if (it == m_carriers.end())
        return kCarrierErrorHandle;
    const Carrier &c = m_system.carriers[size_t(it->second.carrier)];
    if (position < 1 || position > c.positions.size())
        return kCarrierErrorPosition;
    if (!value)
        return kErrorUserBuf;
    const CardPosition &p = c.positions[position - 1];
    // Offset 0 reads the position's code, 0xFC its own register value, and any other offset reads
    // 0. Positions count from 1, so position 2 of the default mainframe gives 0xA0D8 at offset 0.
    const ViUInt16 v = offset == 0xFC ? p.reg0xFC : offset == 0 ? p.code : 0;
    memcpy(value, &v, 2);
    return VI_SUCCESS;
}

ViSession Core::sessionOfHandle(const CarrierHandle *handle)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_carriers.find(handle);
    return it == m_carriers.end() ? 0 : it->second.vi;
}

// ---- Driver -------------------------------------------------------------------------------

ViStatus Core::openDriver(const QByteArray &resources, ViUInt16 position, ViSession *vi)
{
    // Several cards may be named at once, separated by commas; the session is the first one's.
    const QList<QByteArray> names = resources.split(',');
    int first = -1;
    uint64_t generation = 0;
    std::shared_ptr<const Card> card;
    // Every name must lead to a carrier with a 0x4716 card at the same position, or the whole open
    // fails. An empty string still splits into one empty name, which reachResource() refuses, so
    // first is set once the loop ends.
    for (const QByteArray &name : names) {
        // Locked anew for each name, so that reachResource() can release it while waiting; r and c
        // are used only while it is held.
        std::unique_lock lock(m_mutex);
        int index = -1;
        if (const ViStatus st = reachResource(lock, name, &index); st < 0)
            return st;
        const Resource &r = m_system.resources[size_t(index)];
        if (r.carrier < 0)
            return kDriverErrorNoCarrier;
        const Carrier &c = m_system.carriers[size_t(r.carrier)];
        if (position < 1 || position > c.positions.size())
            return kDriverErrorPosition;
        if (c.positions[position - 1].code != 0x4716)
            return kDriverErrorNoCard;
        if (first < 0) {
            first = index;
            generation = m_generation;
            // The shared pointer keeps the card alive after the lock is gone, even if the system
            // is replaced.
            card = c.positions[position - 1].card;
        }
    }
    std::lock_guard lock(m_mutex);
    // Compared with the generation of the first name, so a replacement between two names is caught
    // as well as one just before this lock.
    if (generation != m_generation)
        return VI_ERROR_RSRC_NFOUND; // the system was replaced meanwhile
    const ViSession id = newId();
    // rm stays 0: a driver session belongs to no manager and outlives the closing of any.
    Object o{Kind::Driver};
    o.resource = first;
    o.position = position;
    o.engine = Engine::create(id, card, &clock);
    m_objects[id] = std::move(o);
    m_lastDriver = id;
    *vi = id;
    return VI_SUCCESS;
}

ViStatus Core::closeDriver(ViSession vi)
{
    std::shared_ptr<Engine> e;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_objects.find(vi);
        if (it == m_objects.end() || it->second.kind != Kind::Driver)
            return VI_ERROR_INV_SESSION;
        // Taken out of the table first, so new calls no longer find the session, then shut down
        // without the lock so that other threads can go on using Core.
        e = it->second.engine;
        m_objects.erase(it);
    }
    e->shutdown();
    return VI_SUCCESS;
}

std::shared_ptr<Engine> Core::engine(ViSession vi)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(vi);
    // Null for an unknown id and also for objects that are not driver sessions. The returned
    // pointer keeps the engine alive even if another thread closes the session meanwhile.
    return it == m_objects.end() ? nullptr : it->second.engine;
}

std::vector<std::shared_ptr<Engine>> Core::engines()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Engine>> all;
    for (const auto &[id, o] : m_objects) {
        if (o.engine)
            all.push_back(o.engine);
    }
    return all;
}

ViSession Core::lastDriverSession()
{
    std::lock_guard lock(m_mutex);
    // closeDriver() does not reset this, so the id may belong to a closed session. It is 0 until a
    // driver session is opened in the current system.
    return m_lastDriver;
}

int Core::openObjectCount()
{
    std::lock_guard lock(m_mutex);
    // Carrier contexts count too: a manager, one instrument session and one carrier context on it
    // make 3.
    return int(m_objects.size() + m_carriers.size());
}

} // namespace qxsim::core
