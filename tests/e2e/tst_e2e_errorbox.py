#!/usr/bin/python3
"""A driver call that fails, as a fault in the system file makes it: the error box quotes the
call and the driver's text and asks whether to exit. Yes ends the program at once with status 0,
the session left open; No carries on with the next call, and the panel closes normally later.
One row a failing call and answer.
"""

import e2e_harness as e2e

# The start-up writes the dialog's settings once; skip lets that pass, so the fault hits the
# configuration dialog's OK.
GATE_FAULT = {"function": "qx4716_setIGATE", "status": "0xBFFC0002", "skip": 1, "count": 1}
SERIAL_FAULT = {"function": "qx4716_readSerialNo", "status": "0xBFFC0A00", "count": 1}
GATE_TEXT = ("qx4716_setIGATE(d_vi, 1, gatemode) failed due to [{}]\nDo you want to exit?")
SERIAL_TEXT = ("qx4716_readSerialNo(d_vi, &serialNumber, subtype) failed due to [{}]\n"
               "Do you want to exit?")

# name, fault, box text, answer, when the box comes ("ok": the dialog's OK; "start": start-up)
CASES = [
    ("configuration call fails at OK, Yes exits at once", GATE_FAULT, GATE_TEXT, "Yes", "ok"),
    ("configuration call fails at OK, No carries on", GATE_FAULT, GATE_TEXT, "No", "ok"),
    ("identity call fails at start-up, Yes exits before the panel shows", SERIAL_FAULT,
     SERIAL_TEXT, "Yes", "start"),
]


def system(fault):
    return {
        "resources": [
            {"descriptor": "VXI0::4::INSTR", "carrier": {"code": 2753, "positions": [
                {"card": {"serial": "0x47160041"}}]}},
        ],
        "faults": [fault],
    }


def error_box(program):
    box = program.window(e2e.ERROR_TITLE)
    labels = [label.name for label in e2e.find_all(box, "label") if label.name]
    e2e.check(labels, "the error box shows no text")
    return box, labels[0]


def run_case(session, case):
    name, fault, text_format, answer, when = case
    print(f"case: {name}")
    program = session.start_program(system(fault), profile=f"profile-{len(session.programs)}")
    e2e.press_button(program.window(e2e.ASK_TITLE), "Auto Find")
    if when == "ok":
        main = program.window(e2e.MAIN_TITLE + e2e.SIMULATED)
        e2e.press_button(main, "Configuration ...")
        config = program.window(e2e.CONFIG_TITLE)
        e2e.press_button(config, "OK")
    box, message = error_box(program)
    print(f"  error box: {message!r}")
    if when == "start":
        e2e.check(not program.windows(e2e.MAIN_TITLE + e2e.SIMULATED),
                  "the panel is not shown before the box")
    failed = [line for line in program.journal(fault["function"]) if not line.endswith("-> 0")]
    e2e.check_equal(len(failed), 1, f"failed {fault['function']} calls")
    status = int(fault["status"], 16) - (1 << 32)
    e2e.check(failed[0].endswith(f"-> {status}"), f"the failing call: {failed[0]}")
    # The driver's own text for the status sits between the brackets.
    driver_text = message[message.find("[") + 1:message.rfind("]")]
    e2e.check(driver_text, f"no driver text in the box: {message!r}")
    e2e.check_equal(message, text_format.format(driver_text), "error box text")
    calls_at_box = len(program.journal())
    e2e.press_button(box, answer)

    if answer == "Yes":
        e2e.check_equal(program.wait_exit(), 0, "exit status after Yes in the error box")
        e2e.check_equal(program.journal()[calls_at_box:], [], "calls after Yes")
        e2e.check_equal(program.journal("qx4716_close"), [], "session closes after Yes")
        return
    program.window_gone(e2e.ERROR_TITLE)
    program.window_gone(e2e.CONFIG_TITLE)
    # The transfer goes on after the failed call: the time base follows the gate.
    e2e.wait_for(lambda: any(line.startswith("qx4716_setTimeBase")
                             for line in program.journal()[calls_at_box:]),
                 "the configuration transfer to carry on after No")
    main = program.window(e2e.MAIN_TITLE + e2e.SIMULATED)
    e2e.close_panel(program, main)
    e2e.check_equal(len(program.journal("qx4716_close")), 1, "session closes at a normal exit")


def test(session):
    for case in CASES:
        run_case(session, case)


if __name__ == "__main__":
    e2e.run(test)
