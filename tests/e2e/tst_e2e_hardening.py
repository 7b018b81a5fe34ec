#!/usr/bin/python3
"""What a hostile or unlucky environment gives the program. A driver text full of markup (bold,
a link, a picture that never ends) is shown in the error box character for character, and Return
there answers No: the program carries on. The remembered-addresses file as a FIFO or as a link to
a device: "Enter Address" opens at once with the defaults, OK warns that nothing was stored and
connects, and the FIFO and the device stay what they were.
"""

import os
import stat
import subprocess

import e2e_harness as e2e
import tst_e2e_address as address

SERIAL_STATUS = "0xBFFC0A00"
MARKUP = '<b>Serial</b> lost, see <a href="http://192.0.2.1/">help</a><img src="/dev/zero">'
SERIAL_TEXT = ("qx4716_readSerialNo(d_vi, &serialNumber, subtype) failed due to [{}]\n"
               "Do you want to exit?")
DESCRIPTOR = address.DESCRIPTOR


def markup_in_the_error_box(session):
    print("case: driver text with markup, answered with Return")
    # One card: Auto Find opens it without asking which.
    system = {
        "resources": [{"descriptor": DESCRIPTOR, "carrier": {"code": 2753, "positions": [
            {"card": {"serial": "0x47160061"}}]}}],
        "faults": [{"function": "qx4716_readSerialNo", "status": SERIAL_STATUS, "count": 1}],
        "errorTexts": {SERIAL_STATUS: MARKUP},
    }
    program = session.start_program(system, profile="profile-markup")
    e2e.press_button(program.window(e2e.ASK_TITLE), "Auto Find")
    box = program.window(e2e.ERROR_TITLE)
    labels = [label.name for label in e2e.find_all(box, "label") if label.name]
    e2e.check_equal(labels[:1], [SERIAL_TEXT.format(MARKUP)], "error box text")
    subprocess.run(["xdotool", "windowfocus", "--sync", e2e.x_window_id(box)],
                   env=session.env, check=True, timeout=10)
    e2e.type_keys("Return")
    program.window_gone(e2e.ERROR_TITLE)
    main = program.window(e2e.MAIN_TITLE + e2e.SIMULATED)
    e2e.check(program.running(), "the program goes on after Return in the error box")
    e2e.close_panel(program, main)


def special_settings_file(session, kind):
    print(f"case: the settings file is {kind}")
    program_profile = f"profile-{kind.replace(' ', '-')}"
    folder = os.path.join(session.folder, program_profile, "Quarnel")
    os.makedirs(folder)
    path = os.path.join(folder, "DefaultInstrDescr.ini")
    if kind == "a FIFO":
        special = path
        os.mkfifo(special, 0o600)
    else:
        special = os.path.join(session.folder, "null-device")
        try:
            os.mknod(special, 0o600 | stat.S_IFCHR, os.makedev(1, 3))
        except OSError as error:
            print(f"  skipped: no device node can be made here ({error})")
            return
        os.symlink(special, path)
    before = os.lstat(special)

    program = session.start_program(address.SYSTEM, profile=program_profile)
    e2e.press_button(program.window(e2e.ASK_TITLE), "Enter Address")
    dialog = program.window(e2e.ADDRESS_TITLE)
    descriptor, descriptor_box, number_box = address.address_controls(dialog)
    e2e.check_equal(e2e.text(descriptor), address.DEFAULT_LAN, "descriptor offered")
    e2e.check("Remembered addresses not read" in program.log(), "no line on stderr")
    descriptor.queryEditableText().setTextContents(DESCRIPTOR)
    e2e.wait_for(lambda: descriptor_box.name == DESCRIPTOR, "the typed descriptor")
    e2e.choose(number_box, "FC 2")
    e2e.press_button(dialog, "OK")
    warning = program.window(e2e.WARNING_TITLE)
    labels = [label.name for label in e2e.find_all(warning, "label") if label.name]
    e2e.check(labels and labels[0].startswith("The addresses were not stored: " + path),
              f"the warning: {labels}")
    e2e.press_button(warning, "OK")
    main = address.connected_panel(program)
    e2e.close_panel(program, main)

    after = os.lstat(special)
    e2e.check_equal((stat.S_IFMT(after.st_mode), after.st_ino, after.st_rdev),
                    (stat.S_IFMT(before.st_mode), before.st_ino, before.st_rdev),
                    f"{kind} after the run")
    if kind != "a FIFO":
        e2e.check_equal(os.readlink(path), special, "the link after the run")


def test(session):
    markup_in_the_error_box(session)
    special_settings_file(session, "a FIFO")
    special_settings_file(session, "a link to a device")


if __name__ == "__main__":
    e2e.run(test)
