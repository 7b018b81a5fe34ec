// The built-in system used when QX_SIM_SYSTEM names no file: a VXI mainframe with a carrier in
// slot 3, a LAN carrier reached by host name and by address, a serial port and a resource that
// does not answer. Every counter card's channels carry steady signals from 1 kHz to 200 kHz.
#include "qxsim_system.h"

namespace qxsim::core {

QByteArray defaultSystemJson()
{
    QByteArray text = R"json({
  "carriers": {
    "mainframe": {
      "code": 2753,
      "operationTable1": true,
      "positions": [
        { "card": { "serial": "0x47160001", "subtype": "AA", "revision": "1.0.3.0",
                    "blockRead": true, "gate": { "start": 0.5, "length": 2.0 },
                    "channels": "$CHANNELS" } },
        { "code": "0xA0D8" },
        { "card": { "serial": "0x47160002", "subtype": "AB", "revision": "1.0.3.0",
                    "blockRead": false, "gate": { "start": 0.5, "length": 2.0 },
                    "channels": "$CHANNELS" } },
        { "code": "0x6224", "register": "0x4142" }
      ]
    },
    "lan": {
      "code": 2790,
      "operationTable1": true,
      "positions": [
        { "card": { "serial": "0x47160003", "subtype": "AA", "revision": "1.1.0.0",
                    "blockRead": true, "gate": { "start": 0.5, "length": 2.0 },
                    "channels": "$CHANNELS" } },
        null
      ]
    }
  },
  "resources": [
    { "descriptor": "VXI0::0::INSTR", "slot": 0 },
    { "descriptor": "VXI0::3::INSTR", "slot": 3, "carrier": "mainframe" },
    { "descriptor": "TCPIP0::carrier-lan.example::inst0::INSTR", "address": "192.0.2.10",
      "hostName": "carrier-lan.example", "deviceName": "inst0", "openLatencyMs": 10,
      "carrier": "lan" },
    { "descriptor": "TCPIP0::192.0.2.10::inst0::INSTR", "hostName": "carrier-lan.example",
      "openLatencyMs": 10, "carrier": "lan" },
    { "descriptor": "TCPIP0::192.0.2.20::inst0::INSTR", "openStatus": "0xBFFF0015",
      "openLatencyMs": 10 },
    { "descriptor": "ASRL1::INSTR" }
  ]
})json";
    // The same eight channels on every card: 1, 2, 5, 10, 20, 50, 100 and 200 kHz with a jitter
    // of 0.1 % and levels of -1 V and +1 V around the default threshold of 0 V.
    QByteArray channels = "[";
    for (int khz : {1, 2, 5, 10, 20, 50, 100, 200}) {
        if (channels.size() > 1)
            channels += ", ";
        channels += "{ \"frequency\": " + QByteArray::number(khz * 1000) +
                    ", \"jitter\": 0.001, \"low\": -1, \"high\": 1 }";
    }
    channels += "]";
    return text.replace("\"$CHANNELS\"", channels);
}

} // namespace qxsim::core
