#!/usr/bin/python3
"""Demo mode from start to exit: the connection question, the panel without hardware, About,
counting until stopped, a run of the internal gate, and the exit question answered No through the
window's close button and Yes through "Close". Demo mode makes no driver call and stores nothing.
"""

import os
import subprocess
import sys

import e2e_harness as e2e


def check_demo_figures(main):
    # Every demo batch holds ten intervals of 19 to 21 ms, 20 ms on average.
    expected = {"Min Interval": "19.000000 ms", "Max Interval": "21.000000 ms",
                "Average Interval": "20.000000 ms", "Current frequency": "50.000 Hz",
                "Average frequency": "50.000 Hz"}
    for caption, value in expected.items():
        e2e.wait_text(e2e.panel_display(main, 1, caption), value, f"Ch1 {caption}")


def test(session):
    program = session.start_program(system=None)
    ask = program.window(e2e.ASK_TITLE,
                         containing=("label", f"How to connect to {e2e.MODEL} Function Card?"))
    buttons = [b.name for b in e2e.find_all(ask, "push button")]
    e2e.check_equal(buttons, ["Auto Find", "Run In Demo Mode", "Enter Address", "Cancel"],
                    "buttons of the connection question")
    e2e.press_button(ask, "Run In Demo Mode")

    main = program.window(e2e.MAIN_TITLE + e2e.DEMO)
    e2e.check_equal(e2e.header_lines(main), ["", ""], "slot and card lines in demo mode")
    status = e2e.status_line(main)
    e2e.check_equal(status.name, "Idle", "status line before counting")

    e2e.press_button(main, "About")
    about = program.window(e2e.ABOUT_TITLE)
    hardware = e2e.get(about, "panel", "Hardware Information")
    e2e.check_equal([label.name for label in e2e.find_all(hardware, "label")],
                    ["Device Model:", "4716-AA (DEMO)", "Revision:", "1.0.1.0 (DEMO)",
                     "Serial Number:", "47169481 (DEMO)"], "hardware information in demo mode")
    e2e.press_button(about, "OK")
    program.window_gone(e2e.ABOUT_TITLE)

    # Counting until the user stops: the manual gate.
    start = e2e.start_button(main)
    e2e.click_toggle_button(start)
    e2e.wait_for(lambda: status.name == "Counting", "the status line to read Counting")
    e2e.check_equal(start.name, "Stop Counting", "start button text with the manual gate")
    e2e.check(not e2e.has_state(e2e.get(main, "push button", "Configuration ..."),
                                "STATE_ENABLED"), "Configuration ... is disabled while counting")
    count = e2e.panel_display(main, 1, "Intervals Found")
    e2e.wait_text(count, lambda t: t.isdigit() and int(t) >= 20 and int(t) % 10 == 0,
                  "Ch1 Intervals Found")
    check_demo_figures(main)
    e2e.click_toggle_button(start)
    e2e.wait_for(lambda: start.name == "Start Counting", "the start button to read Start Counting")
    e2e.check_equal(status.name, "Idle", "status line after Stop Counting")
    stopped_at = e2e.text(count)
    e2e.check(stopped_at.isdigit() and int(stopped_at) > 0, f"count after stopping: {stopped_at}")

    # A run of the internal gate (1 s) ends by itself after 21 ticks plus one drained batch.
    e2e.press_button(main, "Configuration ...")
    config = program.window(e2e.CONFIG_TITLE)
    gate = e2e.get(e2e.get(config, "panel", "Gate"), "combo box", "Manual - Start/Stop on Button")
    e2e.choose(gate, "Internal - Started Immediately")
    width = e2e.get(config, "spin button", "Gate Width")
    e2e.wait_for(lambda: e2e.has_state(width, "STATE_ENABLED"),
                 "the gate width to be enabled for the internal gate")
    e2e.check_equal(e2e.text(width), "1.0000 s", "gate width")
    e2e.press_button(config, "OK")
    program.window_gone(e2e.CONFIG_TITLE)
    e2e.click_toggle_button(start)
    e2e.wait_for(lambda: start.name == "Abort Counting",
                 "the start button to read Abort Counting with the internal gate")
    e2e.wait_for(lambda: start.name == "Start Counting", "the gated demo run to end", timeout=30)
    e2e.wait_text(count, "220", "Ch1 Intervals Found after a 1 s demo gate")
    e2e.check_equal(status.name, "Idle", "status line after the gated run")

    # The window's close button asks first; No keeps the panel.
    window_id = e2e.x_window_id(main)
    subprocess.run([sys.executable, os.path.join(e2e.SCRIPTS, "x11-close-window.py"), window_id],
                   env=session.env, check=True, timeout=10)
    box = program.window(e2e.EXIT_TITLE, containing=("label", "Do you really want to exit?"))
    e2e.press_button(box, "No")
    program.window_gone(e2e.EXIT_TITLE)
    e2e.check(program.running() and program.windows(e2e.MAIN_TITLE + e2e.DEMO),
              "the panel stays open after No")

    e2e.close_panel(program, main)
    # The About dialog's driver revision is asked without a session; nothing touches a card.
    driver_calls = program.journal("qx4716_")
    e2e.check_equal(driver_calls, ["qx4716_revision_query(&, null) -> 0"],
                    "driver calls in demo mode")
    e2e.check(program.settings() is None, "demo mode writes no remembered descriptors")


if __name__ == "__main__":
    e2e.run(test)
