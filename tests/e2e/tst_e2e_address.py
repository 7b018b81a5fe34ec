#!/usr/bin/python3
"""A typed address, remembered across two runs. The first run on a fresh profile offers the
default LAN descriptor, refuses OK without a card number, then connects to the typed descriptor
and card and stores them; the second run offers them again, goes back to the first question on
Cancel, and connects to the same card with a plain OK.
"""

import e2e_harness as e2e

DESCRIPTOR = "VXI0::5::INSTR"
DEFAULT_LAN = "TCPIP::192.0.2.10::INSTR"
SYSTEM = {
    "resources": [
        {"descriptor": DESCRIPTOR, "carrier": {"code": 2753, "positions": [
            {"card": {"serial": "0x47160051"}},
            {"card": {"serial": "0x47160052", "subtype": "AC"}}]}},
    ]
}
STORED = {"FC_Count": "1", "1.FC_Number": "2", "1.1.Descriptor": DESCRIPTOR,
          "1.2.Descriptor": DEFAULT_LAN, "1.3.Descriptor": "", "1.4.Descriptor": "",
          "1.5.Descriptor": ""}


def address_controls(dialog):
    """The descriptor's editable text, the descriptor box and the card-number box."""
    boxes = e2e.find_all(dialog, "combo box", showing=True)
    descriptor_box = next(box for box in boxes if e2e.find(box, "text") is not None)
    number_box = next(box for box in boxes if "FC 1" in e2e.entries(box))
    return e2e.find(descriptor_box, "text"), descriptor_box, number_box


def connected_panel(program):
    main = program.window(e2e.MAIN_TITLE + e2e.SIMULATED)
    e2e.check_equal(e2e.header_lines(main), ["Slot 5", "FC 2"], "slot and card lines")
    opens = program.journal("qx4716_initCard")
    e2e.check_equal(opens, [f'qx4716_initCard("{DESCRIPTOR}", 2, 1, 1, &) -> 0'],
                    "the card opened")
    return main


def first_run(session):
    program = session.start_program(SYSTEM)
    e2e.press_button(program.window(e2e.ASK_TITLE), "Enter Address")
    dialog = program.window(e2e.ADDRESS_TITLE)
    descriptor, descriptor_box, number_box = address_controls(dialog)
    e2e.check_equal(e2e.text(descriptor), DEFAULT_LAN, "descriptor offered on first use")
    e2e.check_equal(number_box.name, "Select", "card number offered on first use")

    # OK without a card number: the warning, then the dialog again with what was stored.
    e2e.press_button(dialog, "OK")
    warning = program.window(e2e.WARNING_TITLE, containing=(
        "label", "Please enter the resource descriptor and select the Function Card number."))
    e2e.press_button(warning, "OK")
    program.window_gone(e2e.WARNING_TITLE)
    dialog = program.window(e2e.ADDRESS_TITLE)
    e2e.check_equal(program.settings().get("1.FC_Number"), "0", "card number stored without one")

    descriptor, descriptor_box, number_box = address_controls(dialog)
    descriptor.queryEditableText().setTextContents(DESCRIPTOR)
    e2e.wait_for(lambda: descriptor_box.name == DESCRIPTOR, "the typed descriptor")
    e2e.choose(number_box, "FC 2")
    e2e.press_button(dialog, "OK")
    main = connected_panel(program)
    e2e.check_equal(program.settings(), STORED, "remembered descriptors after the first run")
    e2e.close_panel(program, main)


def second_run(session):
    program = session.start_program(SYSTEM)
    ask = program.window(e2e.ASK_TITLE)
    e2e.press_button(ask, "Enter Address")
    dialog = program.window(e2e.ADDRESS_TITLE)
    e2e.press_button(dialog, "Cancel")  # back to the first question, not giving up
    program.window_gone(e2e.ADDRESS_TITLE)
    e2e.press_button(program.window(e2e.ASK_TITLE), "Enter Address")
    dialog = program.window(e2e.ADDRESS_TITLE)
    descriptor, descriptor_box, number_box = address_controls(dialog)
    e2e.check_equal(e2e.text(descriptor), DESCRIPTOR, "descriptor remembered from the first run")
    e2e.check_equal(e2e.entries(descriptor_box), [DESCRIPTOR, DEFAULT_LAN],
                    "descriptor history, latest first")
    e2e.check_equal(number_box.name, "FC 2", "card number remembered from the first run")
    e2e.press_button(dialog, "OK")
    main = connected_panel(program)
    e2e.close_panel(program, main)
    e2e.check_equal(program.settings(), STORED, "remembered descriptors after the second run")


def test(session):
    first_run(session)
    second_run(session)


if __name__ == "__main__":
    e2e.run(test)
