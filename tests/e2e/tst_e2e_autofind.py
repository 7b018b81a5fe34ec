#!/usr/bin/python3
"""Auto Find over a system with several usable cards: the selection dialog lists the carriers
with their cards, the user picks one, and the panel comes up connected to that card (header,
title, About) and closes it again on exit. One row a card picked: a VXI carrier holding two cards
of this model and another card, and a LAN carrier reached by a host name.
"""

import e2e_harness as e2e

SYSTEM = {
    "resources": [
        {"descriptor": "VXI0::5::INSTR", "carrier": {"code": 2753, "positions": [
            {"card": {"serial": "0x47160011"}},
            {"code": "0x6224", "register": "0x4142"},
            {"card": {"serial": "0x47160013", "subtype": "AB", "revision": "1.2.0.0"}}]}},
        {"descriptor": "TCPIP0::192.0.2.30::inst0::INSTR", "hostName": "lab.example",
         "carrier": {"code": 2790, "positions": [{"card": {"serial": "0x47160021"}}]}},
        {"descriptor": "GPIB0::9::INSTR", "openStatus": "0xBFFF0015"},
    ]
}

# name, carrier row of the tree, card row under it, title, header lines, About hardware texts,
# descriptor and card number the driver is asked to open
CASES = [
    ("second card of this model in a VXI carrier", "Slot 5 - 2170 MB", "FC 3",
     e2e.MAIN_TITLE + e2e.SIMULATED, ["Slot 5", "FC 3"], ["4716-AB", "1.2.0.0", "47160013"], "VXI0::5::INSTR", 3),
    ("card of a LAN carrier found by address, named by host", "192.0.2.30 - 2790 LXI", "FC 1",
     e2e.MAIN_TITLE + ": lab.example" + e2e.SIMULATED, ["inst0", "FC 1"],
     ["4716-AA", "1.0.3.0", "47160021"], "TCPIP0::192.0.2.30::inst0::INSTR", 1),
]


def card_cell(tree, carrier, card):
    """The tree's cell of card below the cell of carrier (the cells come row by row)."""
    cells = e2e.find_all(tree, "table cell")
    names = [cell.name for cell in cells]
    e2e.check(carrier in names, f"no carrier \"{carrier}\" in the selection tree: {names}")
    for cell in cells[names.index(carrier) + 1:]:
        if cell.name == card:
            return cell
    raise e2e.Failure(f"no \"{card}\" below \"{carrier}\" in the selection tree: {names}")


def run_case(session, case):
    name, carrier, card, title, header, hardware, descriptor, number = case
    print(f"case: {name}")
    program = session.start_program(SYSTEM, profile=f"profile-{card}-{number}")
    ask = program.window(e2e.ASK_TITLE)
    e2e.press_button(ask, "Auto Find")
    select = program.window(e2e.ASK_TITLE, containing=("push button", "OK"))
    tree = e2e.get(select, "tree", None)
    names = [cell.name for cell in e2e.find_all(tree, "table cell")]
    for expected in ("Slot 5 - 2170 MB", "6224-AB", "192.0.2.30 - 2790 LXI"):
        e2e.check(expected in names, f"the selection tree lacks \"{expected}\": {names}")
    cell = card_cell(tree, carrier, card)
    e2e.select_cell(cell)
    e2e.press_button(select, "OK")

    main = program.window(title)
    e2e.check_equal(e2e.header_lines(main), header, "slot and card lines")
    e2e.press_button(main, "About")
    about = program.window(e2e.ABOUT_TITLE)
    labels = [label.name for label in
              e2e.find_all(e2e.get(about, "panel", "Hardware Information"), "label")]
    e2e.check_equal(labels[1::2], hardware, "model, revision and serial number in About")
    e2e.press_button(about, "OK")
    program.window_gone(e2e.ABOUT_TITLE)

    opens = program.journal("qx4716_initCard")
    e2e.check_equal(len(opens), 1, f"card openings {opens}")
    e2e.check_equal(opens[0], f'qx4716_initCard("{descriptor}", {number}, 1, 1, &) -> 0',
                    "the card opened (descriptor, card number, ID query, reset)")
    e2e.close_panel(program, main)
    closes = program.journal("qx4716_close")
    e2e.check_equal(len(closes), 1, f"sessions closed at exit {closes}")
    e2e.check(program.settings() is None, "Auto Find stores no remembered descriptors")


def test(session):
    for case in CASES:
        run_case(session, case)


if __name__ == "__main__":
    e2e.run(test)
