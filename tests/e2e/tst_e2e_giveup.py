#!/usr/bin/python3
"""The ways out of the connection flow: giving up ends the program with status 0 before any panel
window shows; Try Again goes back to the first question without searching; a card that is not
there is reported with the platform's text. One row a way through the flow.
"""

import e2e_harness as e2e

NOTHING = {"resources": []}
QUESTION = f"How to connect to {e2e.MODEL} Function Card?"
NOT_FOUND = f"No {e2e.MODEL} Function Card found on your system."
UNAVAILABLE = f"Selected {e2e.MODEL} Function Card is unavailable.\nError: "


def question(program):
    return program.window(e2e.ASK_TITLE, containing=("label", QUESTION))


def box_with_text(program, start):
    """The connection flow's box whose text begins with start, and that text."""
    def match():
        for window in program.windows(e2e.ASK_TITLE):
            for label in e2e.find_all(window, "label"):
                if label.name.startswith(start):
                    return window, label.name
        return None
    return e2e.wait_for(match, f"a box saying {start!r}")


def cancel_first(program):
    e2e.press_button(question(program), "Cancel")


def escape_first(program):
    e2e.keys(e2e.get(question(program), "push button", "Auto Find"), "Escape")


def not_found_try_again_then_cancel(program):
    e2e.press_button(question(program), "Auto Find")
    box, _ = box_with_text(program, NOT_FOUND)
    e2e.check_equal([b.name for b in e2e.find_all(box, "push button")],
                    ["Try Again", "Run In Demo Mode", "Cancel"], "buttons of the Not found box")
    searches = len(program.journal("viFindRsrc"))
    e2e.press_button(box, "Try Again")
    ask = question(program)
    e2e.check_equal(len(program.journal("viFindRsrc")), searches, "searches after Try Again")
    e2e.press_button(ask, "Cancel")


def not_found_then_demo(program):
    e2e.press_button(question(program), "Auto Find")
    box, _ = box_with_text(program, NOT_FOUND)
    e2e.press_button(box, "Run In Demo Mode")
    e2e.close_panel(program, program.window(e2e.MAIN_TITLE + e2e.DEMO))


def typed_card_unavailable(program):
    e2e.press_button(question(program), "Enter Address")
    dialog = program.window(e2e.ADDRESS_TITLE)
    descriptor = e2e.find(dialog, "text")
    descriptor.queryEditableText().setTextContents("VXI0::9::INSTR")
    boxes = [box for box in e2e.find_all(dialog, "combo box", showing=True)
             if "FC 1" in e2e.entries(box)]
    e2e.choose(boxes[0], "FC 1")
    e2e.press_button(dialog, "OK")
    box, message = box_with_text(program, UNAVAILABLE)
    print(f"  unavailable box: {message!r}")
    e2e.check(len(message) > len(UNAVAILABLE), "the box names no error")
    e2e.check_equal([b.name for b in e2e.find_all(box, "push button")], ["Try Again", "Cancel"],
                    "buttons of the Unavailable box")
    e2e.press_button(box, "Try Again")
    e2e.press_button(question(program), "Cancel")
    e2e.check_equal(program.settings().get("1.1.Descriptor"), "VXI0::9::INSTR",
                    "the typed descriptor is remembered though the card was missing")


# name, steps, whether the panel is shown on the way
CASES = [
    ("Cancel in the first question", cancel_first, False),
    ("Escape in the first question acts as Cancel", escape_first, False),
    ("nothing found: Try Again asks again without searching, then Cancel",
     not_found_try_again_then_cancel, False),
    ("nothing found: Run In Demo Mode, then Close", not_found_then_demo, True),
    ("a typed card that is not there: Try Again, then Cancel", typed_card_unavailable, False),
]


def test(session):
    for name, steps, shows_panel in CASES:
        print(f"case: {name}")
        program = session.start_program(NOTHING, profile=f"profile-{len(session.programs)}")
        steps(program)
        e2e.check_equal(program.wait_exit(), 0, f"exit status ({name})")
        if not shows_panel:
            e2e.check_equal(program.journal("qx4716_readSerialNo"), [],
                            "no panel was built after giving up")


if __name__ == "__main__":
    e2e.run(test)
