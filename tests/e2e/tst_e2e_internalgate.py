#!/usr/bin/python3
"""Runs ended by the internal gate on a card found by Auto Find (the only card, so it opens at
once). The simulated channels carry steady signals without jitter, so a gate of 0.5 s gives
floor(0.5 s x frequency) intervals or pulses, and the displays show the exact period and
frequency. One row a measurement mode: time intervals on channels 1 and 2, pulses on channel 1.
"""

import e2e_harness as e2e

GATE = 0.5
SYSTEM = {
    "resources": [
        {"descriptor": "VXI0::7::INSTR", "carrier": {"code": 2753, "positions": [
            None,
            {"card": {"serial": "0x47160071", "channels": [
                {"frequency": 2000, "jitter": 0}, {"frequency": 5000, "jitter": 0}]}}]}},
    ]
}

# name, pulse counting?, channels to enable besides 1, expected texts per channel
CASES = [
    ("time intervals on two channels", False, [2], {
        1: {"Intervals Found": "1000", "Min Interval": "500.000 us", "Max Interval": "500.000 us",
            "Average Interval": "500.000 us", "Current frequency": "2.000000 kHz",
            "Average frequency": "2.000000 kHz"},
        2: {"Intervals Found": "2500", "Min Interval": "200.000 us", "Max Interval": "200.000 us",
            "Average Interval": "200.000 us", "Current frequency": "5.000000 kHz",
            "Average frequency": "5.000000 kHz"}}),
    ("pulses counted on one channel", True, [], {
        # the count's caption, and with it the display's accessible name, follows the mode
        1: {"Pulses counted": "1000", "Current frequency": "2.000000 kHz"}}),
]


def configure(program, main, pulses, channels):
    e2e.press_button(main, "Configuration ...")
    config = program.window(e2e.CONFIG_TITLE)
    if pulses:
        e2e.toggle(e2e.get(config, "radio button", "Pulse Count"))
    gate = e2e.get(e2e.get(config, "panel", "Gate"), "combo box", "Manual - Start/Stop on Button")
    e2e.choose(gate, "Internal - Started Immediately")
    width = e2e.get(config, "spin button", "Gate Width")
    e2e.wait_for(lambda: e2e.has_state(width, "STATE_ENABLED"), "the gate width to be enabled")
    e2e.set_value(width, GATE)
    e2e.wait_text(width, f"{GATE:.4f} s", "the gate width")
    if channels:
        e2e.press(e2e.get(config, "page tab", "Channel Configuration"))
        for channel in channels:
            e2e.press(e2e.get(config, "page tab", f"Ch {channel}"))
            enable = e2e.get(config, "check box", f"Channel {channel} Enable")
            e2e.wait_for(lambda: e2e.has_state(enable, "STATE_SHOWING"),
                         f"the page of channel {channel}")
            e2e.toggle(enable)
            e2e.wait_for(lambda: e2e.has_state(enable, "STATE_CHECKED"),
                         f"channel {channel} to be enabled")
    e2e.press_button(config, "OK")
    program.window_gone(e2e.CONFIG_TITLE)


def run_case(session, case):
    name, pulses, channels, expected = case
    print(f"case: {name}")
    program = session.start_program(SYSTEM, profile=f"profile-{len(session.programs)}")
    e2e.press_button(program.window(e2e.ASK_TITLE), "Auto Find")
    # The only card opens without a selection.
    main = program.window(e2e.MAIN_TITLE + e2e.SIMULATED)
    e2e.check_equal(e2e.header_lines(main), ["Slot 7", "FC 2"], "slot and card lines")
    configure(program, main, pulses, channels)

    start = e2e.start_button(main)
    program_calls = len(program.journal())
    e2e.click_toggle_button(start)
    e2e.wait_for(lambda: start.name == "Abort Counting",
                 "the start button to read Abort Counting with the internal gate")
    e2e.wait_for(lambda: start.name == "Start Counting", "the run to end by the gate", timeout=30)
    e2e.check_equal(e2e.status_line(main).name, "Idle", "status line after the gated run")

    for channel, texts in expected.items():
        e2e.press(e2e.get(main, "page tab", f"Ch{channel}"))
        for caption, value in texts.items():
            e2e.wait_text(e2e.panel_display(main, channel, caption), value,
                          f"Ch{channel} {caption}")

    run_calls = [line for line in program.journal()[program_calls:]
                 if not line.startswith(("qx4716_getDAQstatus", "qx4716_readTIdata",
                                         "qx4716_readPCNT"))]
    for call in (f"qx4716_setIGATE({GATE:g}, 4) -> 0", "qx4716_startDAQ(0) -> 0",
                 "qx4716_stopDAQ() -> 0"):
        e2e.check(call in run_calls, f"{call} among the run's calls {run_calls}")
    e2e.check(run_calls[-1] == "qx4716_resetDAQ() -> 0",
              f"the run ends with a reset of the acquisition: {run_calls[-3:]}")
    e2e.close_panel(program, main)


def test(session):
    for case in CASES:
        run_case(session, case)


if __name__ == "__main__":
    e2e.run(test)
