// The simulated system as a plain record: resources, the carriers behind them, the cards at their
// positions and the signals at the cards' inputs, plus the scenario parts a system file may carry.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "qxsim_noise.h"
#include "qxsim_types.h"

namespace qxsim::core {

inline constexpr double kNever = std::numeric_limits<double>::infinity();

// An event window in seconds, counted from the start of an acquisition (or from the gate opening
// where stated); an absent start means the event never comes, an absent length means it lasts.
struct EventWindow
{
    double start = kNever;
    double length = kNever;
    bool defined() const { return start != kNever; }
};

struct ChannelSignal
{
    double frequency = 0; // Hz; 0: no signal
    double jitter = 0;    // peak deviation of each interval, as a fraction of it
    SignalNoise noise;
    double duty = 0.5; // high part of a period
    double low = -1;   // signal levels in volts; edges are seen when a threshold lies between
    double high = 1;
    bool pulseCounterFails = false;
    EventWindow trigger; // external trigger of this channel
};

struct PulseReading
{
    uint32_t count = 0;
    ViStatus status = 0;
};

struct Card
{
    uint32_t serial = 0;
    QByteArray subtype = "AA";
    QByteArray revision = "1.0.3.0";
    bool blockRead = true;
    int fifoSize = 65536;
    EventWindow gate;          // external gate (or external start of an internal gate)
    EventWindow commonTrigger; // common trigger when its source is not manual
    std::array<ChannelSignal, 8> channels;
    // Scenario applied to every driver session opened on the card.
    QList<StatusFrame> statusScript;
    std::array<std::vector<double>, 8> queuedIntervals;
    std::array<QList<PulseReading>, 8> pulseReadings;
};

struct CardPosition
{
    uint16_t code = 0;                // raw model code, 0 for an empty position
    uint16_t reg0xFC = 0;             // register 0xFC of the position
    std::shared_ptr<const Card> card; // set when the position holds the counter card
};

struct Carrier
{
    QString name;
    uint16_t code = 0;
    bool operationTable1 = true;
    std::vector<CardPosition> positions; // position i at index i - 1
    // N as the information block reports it when it differs from the positions listed (a
    // damaged carrier): negative, or fewer than listed. INT32_MIN: the number listed.
    int32_t reportedPositions = INT32_MIN;
};

struct Resource
{
    QByteArray descriptor; // as listed by the find call
    QByteArray canonical;  // the form a name is matched against (see canonicalDescriptor)
    uint16_t interfaceType = 0;
    int slot = -1;                            // VXI slot; -1: the slot query fails
    QByteArray address, hostName, deviceName; // LAN resources only
    ViStatus openStatus = 0;
    int openLatencyMs = 0;
    int carrier = -1; // index into System::carriers, -1: no carrier
};

struct System
{
    std::vector<Resource> resources;
    std::vector<Carrier> carriers;
    QList<Fault> faults;
    int findCountExcess = 0;
    bool textFullSize = false;
    bool textTerminate = true;
    // Texts of the error-message calls for these statuses, as qxsim::setErrorText gives them.
    QList<QPair<ViStatus, QByteArray>> errorTexts;
};

// Reads a system description (format: docs/simulator.md). Returns false with a reason in `error`.
bool parseSystem(const QByteArray &json, System *system, QString *error);
// Reads a description file: only a regular file (a FIFO or a device is refused, not opened
// blocking) of at most kMaxSystemFileSize bytes. Returns false with a reason in `error`.
inline constexpr qint64 kMaxSystemFileSize = 16 * 1024 * 1024;
bool readSystemFile(const QString &path, QByteArray *json, QString *error);
// The built-in default system's description.
QByteArray defaultSystemJson();

// Upper case, board number 0 filled in, and the LAN device name inst0 filled in for a LAN
// instrument, so that "vxi::3::instr" and "VXI0::3::INSTR" name the same resource.
QByteArray canonicalDescriptor(const QByteArray &descriptor);
// Interface type by the descriptor's prefix (VI_INTF_*), 0 when unknown.
uint16_t interfaceTypeOf(const QByteArray &descriptor);

} // namespace qxsim::core
