"""Drives the real qx4716fp program from outside, as a person or a screen reader would.

Each test gets a private X server (Xvfb), a private D-Bus session with its own accessibility bus,
and a temporary folder for the program's home and settings, so that tests run side by side. The
program publishes its widgets over AT-SPI; the tests find them by role and name, press buttons
through the accessibility action interface and read texts through the text and value interfaces.
Only where AT-SPI offers no action (choosing a list entry, a toggle button that reacts to clicks
only) do they type keys into the focused widget, as a keyboard user would. Every wait is a poll
with a deadline; every process started here is ended by Session.close(), failure or not.
"""

import configparser
import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

pyatspi = None  # imported once the private accessibility bus is up (see Session.start)
_widgets = None  # scripts/x11-widgets.py, loaded then too
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")

WAIT_SECONDS = float(os.environ.get("E2E_WAIT_SECONDS", "20"))
POLL_SECONDS = 0.05
MODEL = "4716"
ASK_TITLE = f"Korvane {MODEL} SFP: Select Function Card"
ADDRESS_TITLE = f"Korvane {MODEL} SFP: Enter Function Card Address"
MAIN_TITLE = f"Korvane {MODEL} Soft Front Panel"
# The main window's title ends with what the platform is: the simulated one here, or none (demo).
SIMULATED = " (SIMULATED)"
DEMO = " (DEMO)"
CONFIG_TITLE = f"Korvane {MODEL} FE configuration"
ABOUT_TITLE = f"About Korvane {MODEL} Soft Front Panel"
EXIT_TITLE = "Korvane  SFP"  # the library-wide panel name between the blanks is empty
ERROR_TITLE = "Korvane  SFP Error message"
WARNING_TITLE = "Korvane  SFP Warning message"


class Failure(AssertionError):
    """A check of the end-to-end test that did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


# ---- processes -----------------------------------------------------------------------------

_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)
_libc.prctl(_PR_SET_CHILD_SUBREAPER, 1)


def _die_with_parent():
    # Runs in the child before exec: if the test process is killed outright, its helpers go too.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


_spawned = {}  # pid: Popen of every process started here


def _spawn(argv, env, **kwargs):
    process = subprocess.Popen(argv, env=env, start_new_session=True,
                               preexec_fn=_die_with_parent, **kwargs)
    _spawned[process.pid] = process
    return process


def _end(process, grace=3.0):
    """Ends a process started by _spawn, then whatever is left of its process group (the helpers
    a launcher started), and reaps them all."""
    if process is None:
        return
    if process.poll() is None:
        process.terminate()  # the leader first, so that it can end its own children
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=grace)
    deadline = time.monotonic() + grace
    sig = signal.SIGTERM
    while True:
        _reap_orphans()
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        sig = signal.SIGKILL if time.monotonic() > deadline else 0
        time.sleep(POLL_SECONDS)


def _reap_orphans():
    # This process is the subreaper of everything it started: helpers whose parent ended come
    # here. A process of our own is reaped through its Popen so that its status is kept.
    while True:
        try:
            info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        except ChildProcessError:
            return
        if info is None:
            return
        own = _spawned.get(info.si_pid)
        if own is not None:
            own.poll()
            del _spawned[info.si_pid]
        else:
            os.waitpid(info.si_pid, 0)


def _end_strays(folder):
    """Kills what still runs with the session's folder on its command line (a bus that its
    launcher left behind); the folder is this session's own, so nothing else names it."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as file:
                command = file.read()
        except OSError:
            continue
        if folder.encode() in command:
            try:
                os.kill(int(entry), signal.SIGKILL)
            except ProcessLookupError:
                pass
    _reap_orphans()


def _read_fd_line(fd, what, process, timeout=WAIT_SECONDS):
    """Reads one line that a starting helper writes to the pipe fd, with a deadline."""
    deadline = time.monotonic() + timeout
    data = b""
    os.set_blocking(fd, False)
    while b"\n" not in data:
        try:
            chunk = os.read(fd, 4096)
            if chunk == b"":
                break
            data += chunk
        except BlockingIOError:
            if process.poll() is not None:
                raise Failure(f"{what} ended with status {process.returncode} while starting")
            if time.monotonic() > deadline:
                raise Failure(f"{what} did not start within {timeout:.0f} s")
            time.sleep(POLL_SECONDS)
    os.close(fd)
    line = data.split(b"\n", 1)[0].decode().strip()
    check(line, f"{what} wrote nothing while starting")
    return line


def wait_for(predicate, what, timeout=WAIT_SECONDS):
    """Polls predicate until it returns something true; returns that value or fails with what.

    An accessibility call that fails while a window is being built or torn down counts as not
    yet; the last such error is named when the deadline passes."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except Failure:
            raise
        except Exception as error:  # D-Bus errors of objects that come and go
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(POLL_SECONDS)


class Session:
    """A private X server, D-Bus session and accessibility bus, and a temporary folder."""

    def __init__(self, name, program):
        self.name = name
        self.program_path = program
        self.folder = tempfile.mkdtemp(prefix=f"qx4716fp-{name}-")
        self.env = None
        self._xvfb = self._bus = self._a11y = None
        self.programs = []

    def start(self):
        global pyatspi
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                              "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER", "QT_QPA_PLATFORM",
                              "XAUTHORITY", "QX_SIM_SYSTEM", "QX_SIM_JOURNAL")}
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        env.update(HOME=os.path.join(self.folder, "home"), XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(self.folder, "home", ".config"))
        os.makedirs(env["XDG_CONFIG_HOME"])

        read_end, write_end = os.pipe()
        self._xvfb = _spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], env, pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        env["DISPLAY"] = ":" + _read_fd_line(read_end, "Xvfb", self._xvfb)

        read_end, write_end = os.pipe()
        self._bus = _spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            f"--print-address={write_end}"], env, pass_fds=(write_end,),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        env["DBUS_SESSION_BUS_ADDRESS"] = _read_fd_line(read_end, "dbus-daemon", self._bus)

        launcher = subprocess.run(["bash", os.path.join(SCRIPTS, "a11y-bus-launcher.sh")],
                                  check=True, capture_output=True, text=True).stdout.strip()
        self._a11y = _spawn([launcher, "--launch-immediately"], env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = env
        # libatspi finds the accessibility bus through these when it first connects.
        os.environ.update({key: env[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                                     "XDG_RUNTIME_DIR")})
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        wait_for(lambda: self._a11y.poll() is None and _bus_has_a11y(env),
                 "the accessibility bus")
        global _widgets
        import pyatspi as module
        pyatspi = module
        _widgets = _load_script("x11-widgets.py")
        wait_for(lambda: pyatspi.Registry.getDesktop(0).childCount >= 0,
                 "the accessibility registry")

    def close(self):
        for program in self.programs:
            program.stop()
        _end(self._a11y)
        _end(self._bus)
        _end(self._xvfb)
        _end_strays(self.folder)
        if not os.environ.get("E2E_KEEP"):
            shutil.rmtree(self.folder, ignore_errors=True)

    def start_program(self, system=None, profile="profile", name=None, extra_env=None):
        """Starts the program against the simulated system given as a dict (None: the built-in
        default system), with ALLUSERSPROFILE at <session>/<profile>."""
        program = Program(self, system, profile, name or f"run{len(self.programs) + 1}",
                          extra_env or {})
        self.programs.append(program)
        return program


def _load_script(name):
    """Loads one of the scripts/ helpers (whose names are no module names) as a module."""
    import importlib.util
    spec = importlib.util.spec_from_file_location(name.replace("-", "_")[:-3],
                                                  os.path.join(SCRIPTS, name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def _bus_has_a11y(env):
    result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.a11y.Bus.GetAddress"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
    return result.returncode == 0


class Program:
    """One run of qx4716fp with its own log and call journal."""

    def __init__(self, session, system, profile, name, extra_env):
        self.session = session
        self.name = name
        self.profile = os.path.join(session.folder, profile)
        os.makedirs(self.profile, exist_ok=True)
        self.log_path = os.path.join(session.folder, f"{name}.log")
        self.journal_path = os.path.join(session.folder, f"{name}.journal")
        env = dict(session.env)
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", QT_SCALE_FACTOR="1", QT_ENABLE_HIGHDPI_SCALING="0",
                   ALLUSERSPROFILE=self.profile, QX_SIM_JOURNAL=self.journal_path,
                   # The process ends by exit(0) on some paths; leaks are not this test's subject.
                   ASAN_OPTIONS="detect_leaks=0:abort_on_error=1",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        if system is not None:
            system_path = os.path.join(session.folder, f"{name}.system.json")
            with open(system_path, "w", encoding="utf-8") as file:
                json.dump(system, file, indent=1)
            env["QX_SIM_SYSTEM"] = system_path
        env.update(extra_env)
        with open(self.log_path, "wb") as log:
            self.process = _spawn([session.program_path], env, stdin=subprocess.DEVNULL,
                                  stdout=log, stderr=subprocess.STDOUT)
        self.exit_status = None

    @property
    def settings_path(self):
        return os.path.join(self.profile, "Quarnel", "DefaultInstrDescr.ini")

    def settings(self):
        """The remembered descriptors as {key: value} of the model's section, or None."""
        if not os.path.exists(self.settings_path):
            return None
        parser = configparser.RawConfigParser()
        parser.optionxform = str  # keys keep their case
        parser.read(self.settings_path, encoding="utf-8")
        return dict(parser[MODEL]) if parser.has_section(MODEL) else {}

    def journal(self, prefix=""):
        """The driver, carrier and VISA calls so far, one "call -> status" line each."""
        if not os.path.exists(self.journal_path):
            return []
        with open(self.journal_path, encoding="latin-1") as file:
            lines = [line.rstrip("\n") for line in file]
        return [line for line in lines if line.startswith(prefix)]

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as file:
            return file.read()

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=WAIT_SECONDS):
        try:
            self.exit_status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:.0f} s") from None
        return self.exit_status

    def stop(self):
        if self.running():
            _end(self.process)

    # ---- the program's accessible objects ----

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def windows(self, title=None):
        app = self.application()
        if app is None:
            return []
        found = []
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if (window is not None and (title is None or window.name == title)
                    and has_state(window, "STATE_SHOWING")):
                found.append(window)
        return found

    def window(self, title, containing=None, timeout=WAIT_SECONDS):
        """Waits for a showing top-level window titled title; containing=(role, name) picks one
        of several windows of that title by a widget it holds."""
        def match():
            if not self.running():
                raise Failure(f"the program ended with status {self.process.returncode} "
                              f"while waiting for the window \"{title}\"")
            for window in self.windows(title):
                if containing is None or find(window, *containing) is not None:
                    return window
            return None
        what = f"a window \"{title}\"" + (f" holding {containing}" if containing else "")
        return wait_for(match, what, timeout)

    def window_gone(self, title, timeout=WAIT_SECONDS):
        wait_for(lambda: not self.running() or not self.windows(title),
                 f"the window \"{title}\" to close", timeout)

    def describe(self):
        """The showing windows' trees, the log and the journal's end, for a failure report."""
        lines = [f"--- {self.name}: status {self.process.poll()}"]
        try:
            for window in self.windows():
                lines.extend(tree_lines(window))
        except Exception as error:
            lines.append(f"(no accessible tree: {error})")
        lines.append(f"--- {self.name}: output")
        lines.append(self.log().rstrip())
        journal = self.journal()
        lines.append(f"--- {self.name}: journal, last {min(len(journal), 30)} of {len(journal)}")
        lines.extend(journal[-30:])
        return "\n".join(lines)


# ---- finding and working widgets ---------------------------------------------------------------

def has_state(accessible, name):
    return accessible.getState().contains(getattr(pyatspi, name))


def descendants(accessible):
    """Every object below accessible, depth first (the walk of scripts/x11-widgets.py)."""
    return _widgets.descendants(accessible)


def find_all(root, role, name=None, showing=False):
    return [widget for widget in descendants(root)
            if role in ("*", widget.getRoleName()) and (name is None or widget.name == name)
            and (not showing or has_state(widget, "STATE_SHOWING"))]


def find(root, role, name=None, showing=False):
    for widget in descendants(root):
        if (role in ("*", widget.getRoleName()) and (name is None or widget.name == name)
                and (not showing or has_state(widget, "STATE_SHOWING"))):
            return widget
    return None


def get(root, role, name, timeout=WAIT_SECONDS):
    return wait_for(lambda: find(root, role, name), f"a {role} \"{name}\" in \"{root.name}\"",
                    timeout)


def toplevel(accessible):
    while True:
        parent = accessible.parent
        if parent is None or parent.getRoleName() == "application":
            return accessible
        accessible = parent


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return None, []
    return action, [action.getName(index) for index in range(action.nActions)]


def do_action(accessible, *names):
    """Runs the first of the named accessible actions that the widget offers."""
    action, offered = actions(accessible)
    for name in names:
        if name in offered:
            check(action.doAction(offered.index(name)),
                  f"the action {name} of {accessible.getRoleName()} \"{accessible.name}\" failed")
            return
    raise Failure(f"{accessible.getRoleName()} \"{accessible.name}\" offers {offered}, not {names}")


def press(accessible):
    """Presses a button, a tab or a list entry through its accessible action."""
    wait_for(lambda: has_state(accessible, "STATE_ENABLED"),
             f"{accessible.getRoleName()} \"{accessible.name}\" to be enabled")
    do_action(accessible, "Press", "Click", "Activate")


def press_button(window, name, role="push button"):
    press(get(window, role, name))


def toggle(accessible):
    do_action(accessible, "Toggle")


def select_cell(cell):
    """Selects the row of a tree or table cell through the view's table interface. (The cell's
    own Toggle action counts rows within the item's parent, so in a tree it misses the row.)"""
    view = cell.parent
    table = view.queryTable()
    check(table.addRowSelection(table.getRowAtIndex(cell.getIndexInParent())),
          f"the row of \"{cell.name}\" cannot be selected")
    wait_for(lambda: has_state(cell, "STATE_SELECTED"), f"\"{cell.name}\" to be selected")


def text(accessible):
    """The widget's text through the text interface, else its accessible name."""
    try:
        return accessible.queryText().getText(0, -1)
    except NotImplementedError:
        return accessible.name


def wait_text(accessible, expected, what, timeout=WAIT_SECONDS):
    last = []

    def matches():
        last[:] = [text(accessible)]
        return last[0] == expected if isinstance(expected, str) else expected(last[0])
    try:
        wait_for(matches, f"{what} to read {expected!r}", timeout)
    except Failure as failure:
        raise Failure(f"{failure}; it reads {last[0] if last else None!r}") from None
    return last[0]


def set_value(accessible, value):
    accessible.queryValue().currentValue = value


def x_window_id(accessible, env=None):
    """The X window id of the top-level window that holds accessible (by title and pid)."""
    env = env or Session.current.env
    window = toplevel(accessible)
    pid = window.get_process_id()
    result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                             "--name", "^" + _regex(window.name) + "$"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
    ids = result.stdout.split()
    check(ids, f"no X window titled \"{window.name}\"")
    return ids[-1].decode()


def _regex(title):
    return "".join("\\" + c if c in "[]\\.^$*+?(){}|/" else c for c in title)


def type_keys(*key_names):
    """Types keys (xdotool key names) into whatever has the keyboard focus."""
    for key in key_names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], env=Session.current.env,
                       check=True, timeout=10)


def keys(accessible, *key_names):
    """Gives the widget the keyboard focus and types the keys into it."""
    window = x_window_id(accessible)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=Session.current.env,
                   check=True, timeout=10)
    accessible.queryComponent().grabFocus()
    wait_for(lambda: has_state(accessible, "STATE_FOCUSED"),
             f"{accessible.getRoleName()} \"{accessible.name}\" to take the focus")
    type_keys(*key_names)


def click_toggle_button(accessible):
    """Clicks a checkable push button the way a keyboard user does (Space on the focused button):
    its accessible Toggle action only flips the checked state without a click."""
    keys(accessible, "space")


def entries(combo):
    """The entries of a combo box's list, in order."""
    lists = [child for child in descendants(combo) if child.getRoleName() == "list"]
    check(lists, f"combo box \"{combo.name}\" has no list")
    return [item.name for item in find_all(lists[0], "list item")]


def choose(combo, entry):
    """Selects an entry of a non-editable combo box as a keyboard user does: opens its list (the
    accessible ShowMenu action), moves to the entry with the arrow keys and takes it with Return.
    """
    items = entries(combo)
    check(entry in items, f"combo box \"{combo.name}\" has no entry {entry!r} among {items}")
    if combo.name == entry:
        return
    current = items.index(combo.name) if combo.name in items else 0
    steps = items.index(entry) - current
    popup = [child for child in descendants(combo) if child.getRoleName() == "list"][0]
    do_action(combo, "ShowMenu")
    wait_for(lambda: has_state(popup, "STATE_SHOWING") and has_state(popup, "STATE_FOCUSED"),
             f"the list of combo box \"{combo.name}\" to open")
    type_keys(*(["Down"] * steps if steps > 0 else ["Up"] * -steps), "Return")
    wait_for(lambda: combo.name == entry, f"the combo box to show {entry!r}")


def tree_lines(accessible, depth=0):
    try:
        states = [s for s in ("showing", "enabled", "checked", "focused")
                  if has_state(accessible, "STATE_" + s.upper())]
        line = f"{'  ' * depth}{accessible.getRoleName()} {accessible.name!r} [{','.join(states)}]"
        try:
            content = accessible.queryText().getText(0, -1)
            line += f" text={content!r}"
        except NotImplementedError:
            pass
    except Exception as error:
        return [f"{'  ' * depth}(gone: {error})"]
    lines = [line]
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None and has_state(child, "STATE_SHOWING"):
            lines.extend(tree_lines(child, depth + 1))
    return lines


# ---- common steps ------------------------------------------------------------------------------

def answer_exit_question(program, window, answer):
    """Presses "Close" in window and answers the exit question with answer ("Yes"/"No")."""
    press_button(window, "Close")
    box = program.window(EXIT_TITLE, containing=("label", "Do you really want to exit?"))
    press_button(box, answer)
    program.window_gone(EXIT_TITLE)


def close_panel(program, main):
    """Closes the panel with "Close" and Yes, and checks the program ends with status 0."""
    answer_exit_question(program, main, "Yes")
    check_equal(program.wait_exit(), 0, "exit status after Close and Yes")


def panel_display(main, channel, caption):
    """The read-only display of a channel (1..8), e.g. caption "Intervals Found"."""
    return get(main, "text", f"Ch{channel} {caption}")


def header_lines(main):
    """The two lines of the window's header: the carrier slot or LAN device, and the card."""
    for index in range(main.childCount):
        group = main.getChildAtIndex(index)
        if group is None or group.getRoleName() != "panel":
            continue
        labels = [child for child in (group.getChildAtIndex(i) for i in range(group.childCount))
                  if child is not None and child.getRoleName() == "label"]
        if len(labels) == 2:
            return [label.name for label in labels]
    raise Failure("the panel's header has no slot and card lines")


def status_line(main):
    """The acquisition state text of the panel's status group."""
    group = get(main, "panel", "Status")
    labels = find_all(group, "label")
    check(labels, "the status group holds no label")
    return labels[0]


def start_button(main):
    for name in ("Start Counting", "Stop Counting", "Abort Counting"):
        button = find(main, "check box", name) or find(main, "push button", name) or \
            find(main, "toggle button", name)
        if button is not None:
            return button
    raise Failure("the panel has no start button")


# ---- running a test ----------------------------------------------------------------------------

def run(test, name=None):
    """Runs test(session) in a fresh session; prints the outcome; exits 0 when it passed."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="path of the qx4716fp program")
    parser.add_argument("--budget", type=float, default=110,
                        help="seconds after which the test gives up and cleans up")
    args = parser.parse_args()
    name = name or os.path.splitext(os.path.basename(sys.argv[0]))[0]

    def give_up(signum, _frame):
        raise Failure(f"the test ran out of time or was stopped (signal {signum})")
    signal.signal(signal.SIGTERM, give_up)
    signal.signal(signal.SIGALRM, give_up)
    signal.setitimer(signal.ITIMER_REAL, args.budget)

    session = Session(name, os.path.abspath(args.program))
    Session.current = session
    started = time.monotonic()
    outcome = 1
    try:
        session.start()
        test(session)
        outcome = 0
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
    except Exception:
        print("FAIL: unexpected error", file=sys.stderr)
        traceback.print_exc()
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        if outcome != 0:
            for program in session.programs:
                try:
                    print(program.describe(), file=sys.stderr)
                except Exception as error:
                    print(f"(no description of {program.name}: {error})", file=sys.stderr)
        session.close()
    print(f"{name}: {'PASS' if outcome == 0 else 'FAIL'} in {time.monotonic() - started:.1f} s")
    sys.exit(outcome)


Session.current = None
