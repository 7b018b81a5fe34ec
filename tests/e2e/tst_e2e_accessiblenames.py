#!/usr/bin/python3
"""Walks every window a user meets, from the connection question to the exit question, through
every tab, and checks that each control a screen reader can reach has a name to speak: its own
accessible name, or a label that names it. Unnamed controls fail the test and are listed with
their window, their place in the tree and their tooltip, so that their owners can find them.
Controls named only by their current value or by the group around them are listed as notes.
"""

import e2e_harness as e2e

SYSTEM = {
    "resources": [
        {"descriptor": "VXI0::6::INSTR", "carrier": {"code": 2753, "positions": [
            {"card": {"serial": "0x47160061"}}, {"card": {"serial": "0x47160062"}}]}},
    ]
}

# Roles of the controls a user works or reads; items inside lists and trees are their content.
CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box",
                 "spin button", "text", "password text", "entry", "page tab", "slider",
                 "tree", "table", "tree table", "list", "link", "menu item", "scroll bar"}
CONTENT_ROLES = {"list item", "table cell", "tree item", "table column header", "table row header"}
GROUP_ROLES = {"panel", "filler"}


def label_names(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == e2e.pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return [name for name in names if name and name.strip()]


def is_control(accessible, role):
    if role in CONTROL_ROLES:
        return True
    if role in CONTENT_ROLES:
        return False
    # Anything else that acts on a press, such as a clickable label.
    return any(name != "SetFocus" for name in e2e.actions(accessible)[1])


class Walk:
    """Collects the unnamed and the weakly named controls of the windows shown to it."""

    def __init__(self):
        self.unnamed = {}
        self.notes = {}
        self.seen = set()

    def visit(self, window):
        self._visit(window, [f"{window.getRoleName()} '{window.name}'"], [])

    def _visit(self, node, path, groups):
        for index in range(node.childCount):
            widget = node.getChildAtIndex(index)
            # What is not showing cannot be reached now, nor can anything inside it.
            if widget is None or not e2e.has_state(widget, "STATE_SHOWING"):
                continue
            role = widget.getRoleName()
            name = widget.name.strip()
            if is_control(widget, role):
                self._check(widget, role, name, " > ".join(path + [f"{role} #{index}"]), groups)
            if role == "combo box":
                # Its list is its popup; an editable box's text takes the focus and needs a name
                # of its own or a label of the box.
                text = e2e.find(widget, "text", showing=True)
                if text is not None and not label_names(widget):
                    self._check(text, "text", text.name.strip(),
                                " > ".join(path + [f"{role} '{widget.name}'", "text"]), groups)
                continue
            self._visit(widget, path + [f"{role} '{widget.name}'"],
                        groups + [name] if role in GROUP_ROLES and name else groups)

    def _check(self, widget, role, name, key, groups):
        if key in self.seen:
            return
        self.seen.add(key)
        labels = label_names(widget)
        tip = widget.description.strip()
        where = key + (f" (tooltip: {tip[:70]!r})" if tip else "")
        if not name and not labels:
            self.unnamed[key] = where
        elif [label for label in labels if label not in groups]:
            return  # a label of its own names it
        elif role == "combo box" and name in e2e.entries(widget):
            self.notes[key] = f"{where}: named only by its current entry {name!r}"
        elif name in groups:
            self.notes[key] = f"{where}: named only by its group {name!r}"

    def visit_tabs(self, window, tab_names):
        """Visits window once per tab, with that tab's page in front."""
        for tab_name in tab_names:
            tab = e2e.get(window, "page tab", tab_name)
            e2e.press(tab)
            # A tab list is named after its current tab.
            e2e.wait_for(lambda: tab.parent.name == tab_name, f"the tab {tab_name} in front")
            self.visit(window)


def test(session):
    walk = Walk()
    program = session.start_program(SYSTEM)
    ask = program.window(e2e.ASK_TITLE)
    walk.visit(ask)

    e2e.press_button(ask, "Enter Address")
    address = program.window(e2e.ADDRESS_TITLE)
    walk.visit(address)
    e2e.press_button(address, "Cancel")
    program.window_gone(e2e.ADDRESS_TITLE)

    e2e.press_button(program.window(e2e.ASK_TITLE), "Auto Find")
    select = program.window(e2e.ASK_TITLE, containing=("push button", "OK"))
    walk.visit(select)
    cells = [c for c in e2e.find_all(select, "table cell") if c.name == "FC 2"]
    e2e.check(cells, "no FC 2 in the selection tree")
    e2e.select_cell(cells[0])
    e2e.press_button(select, "OK")

    main = program.window(e2e.MAIN_TITLE + e2e.SIMULATED)
    walk.visit_tabs(main, [f"Ch{channel}" for channel in range(1, 9)])
    e2e.press(e2e.get(main, "page tab", "Ch1"))

    e2e.press_button(main, "Configuration ...")
    config = program.window(e2e.CONFIG_TITLE)
    walk.visit_tabs(config, ["General Configuration"])
    e2e.press(e2e.get(config, "page tab", "Channel Configuration"))
    walk.visit_tabs(config, [f"Ch {channel}" for channel in range(1, 9)])
    e2e.press_button(config, "Cancel")
    program.window_gone(e2e.CONFIG_TITLE)

    e2e.press_button(main, "About")
    about = program.window(e2e.ABOUT_TITLE)
    walk.visit(about)
    e2e.press_button(about, "OK")
    program.window_gone(e2e.ABOUT_TITLE)

    e2e.press_button(main, "Close")
    box = program.window(e2e.EXIT_TITLE)
    walk.visit(box)
    e2e.press_button(box, "Yes")
    e2e.check_equal(program.wait_exit(), 0, "exit status")

    print(f"{len(walk.seen)} controls visited")
    for note in walk.notes.values():
        print(f"note: {note}")
    for where in walk.unnamed.values():
        print(f"unnamed: {where}")
    e2e.check(len(walk.seen) > 100, f"only {len(walk.seen)} controls visited")
    e2e.check(not walk.unnamed, f"{len(walk.unnamed)} controls have no accessible name")


if __name__ == "__main__":
    e2e.run(test)
