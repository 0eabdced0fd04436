#!/usr/bin/python3
"""A screen reader's view of DemoLumora, through Debian's pyatspi.

Runs against the real program on the accessibility bus of the session it is
started in. Exits 0 when every step holds, 1 with the failed step otherwise.
"""
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

CONTEXT = GLib.MainContext.default()
# libatspi gives a call 800 ms once it has known an application for 15 s,
# then raises (or drops the event whose source it was reading). A loaded
# machine's program answers later than that, but answers: each call may
# take up to 10 s, as long as a look waits.
pyatspi.setTimeout(10000, 15000)
MAIN_BUTTONS = ["Warning", "Error", "Information", "Confirmation", "Custom"]
QUESTION = "voçê vai perder essa oportunidade?"
# What the dialogs say, by the language the program was started in
# (LUMORA_LANGUAGE): the names and the locale a screen reader hears.
WORDS = {
    "pt": {"confirmation": "Confirmação", "warning": "Aviso", "yes": "Sim", "no": "Não", "locale": "pt_BR"},
    "en": {"confirmation": "Confirmation", "warning": "Warning", "yes": "Yes", "no": "No", "locale": "en"},
}
FOLLOW_UP = "É mesmo uma pena você não ter esse dialog em seu sistema!!"

focus_events = []
showing_events = []


def recorder(events):
    def record(event):
        if event.detail1 == 1:
            try:
                events.append((event.source.getRoleName(), event.source.name))
            except Exception:  # the source may be gone already
                pass
    return record


def pump(seconds):
    """Lets events arrive for a while."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while CONTEXT.pending():
            CONTEXT.iteration(False)
        time.sleep(0.01)


def wait_for(what, check, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        while CONTEXT.pending():
            CONTEXT.iteration(False)
        try:
            value = check()
        except Exception:  # objects come and go while a dialog opens
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            fail(what)
        time.sleep(0.02)


def fail(what):
    print("FAILED: " + what, flush=True)
    sys.exit(1)


def step(what):
    print("-- " + what, flush=True)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node, role):
    found = []
    for child in children(node):
        if child.getRole() == role:
            found.append(child)
        found.extend(descendants(child, role))
    return found


def dialogs(frame):
    return [c for c in children(frame) if c.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)]


def summary(node):
    return [(c.getRoleName(), c.name) for c in children(node)]


def press(button):
    if not button.queryAction().doAction(0):
        fail("the action of %r was refused" % button.name)


def accessibility_bus():
    """A connection of our own to the accessibility bus, for raw calls."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000,
                                None).unpack()[0]
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def remote_error(bus, name, path, interface, method, parameters):
    """The D-Bus error a call is answered with, or None when it succeeds."""
    try:
        bus.call_sync(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE,
                      5000, None)
    except GLib.Error as error:
        return Gio.DBusError.get_remote_error(error)
    return None


def check_extents_at(scale, name):
    """At a desktop scale the extents are the window's device pixels."""
    step("at %gx: the frame and Confirmation's extents in device pixels" % scale)
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("application %s on the desktop" % name,
                   lambda: next((a for a in children(desktop) if a and a.name == name), None))
    frame = wait_for("frame Form1", lambda: next(
        (f for f in children(app) if f.getRole() == pyatspi.ROLE_FRAME and f.name == "Form1"), None))
    size = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if (size.width, size.height) != (343 * scale, 552 * scale):
        fail("the frame's extents %r" % (size,))
    button = descendants(frame, pyatspi.ROLE_PUSH_BUTTON)[3]
    inside = button.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    if (inside.x, inside.y, inside.width, inside.height) != (51 * scale, 359 * scale, 241 * scale, 44 * scale):
        fail("Confirmation's window extents %r" % (inside,))
    screen = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if (screen.x, screen.y) != (size.x + inside.x, size.y + inside.y):
        fail("Confirmation's screen extents %r in a frame at %r" % (screen, size))
    # A point in device pixels finds the button under it.
    hit = frame.queryComponent().getAccessibleAtPoint(screen.x + 5, screen.y + 5, pyatspi.DESKTOP_COORDS)
    if not hit or hit.name != "Confirmation":
        fail("the accessible at Confirmation's corner is %r" % (hit.name if hit else None))
    print("all extents checks passed at %gx" % scale, flush=True)


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else "DemoLumora"
    if len(sys.argv) > 3 and sys.argv[2] == "--extents-at":
        check_extents_at(int(sys.argv[3]), name)
        return
    words = WORDS[sys.argv[2] if len(sys.argv) > 2 else "pt"]
    pyatspi.Registry.registerEventListener(recorder(focus_events), "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(recorder(showing_events), "object:state-changed:showing")

    step("the application and its Form1 frame with the five named push buttons")
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("application %s on the desktop" % name,
                   lambda: next((a for a in children(desktop) if a and a.name == name), None))
    if app.getRole() != pyatspi.ROLE_APPLICATION:
        fail("the application's role is %s" % app.getRoleName())
    frame = wait_for("frame Form1", lambda: next(
        (f for f in children(app) if f.getRole() == pyatspi.ROLE_FRAME and f.name == "Form1"), None))
    buttons = descendants(frame, pyatspi.ROLE_PUSH_BUTTON)
    if [b.name for b in buttons] != MAIN_BUTTONS:
        fail("main buttons %r" % [b.name for b in buttons])
    if not frame.getState().contains(pyatspi.STATE_SHOWING):
        fail("the frame is not showing")
    main_children = summary(frame)
    extents = buttons[3].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    if (extents.x, extents.y, extents.width, extents.height) != (51, 359, 241, 44):
        fail("Confirmation's extents %r" % (extents,))

    step("Confirmation pressed through the Action interface: the question appears")
    focus_events.clear()
    press(buttons[3])
    dialog = wait_for("a dialog in the frame", lambda: next(iter(dialogs(frame)), None))
    if dialog.getRole() != pyatspi.ROLE_DIALOG or dialog.name != words["confirmation"]:
        fail("dialog %s %r" % (dialog.getRoleName(), dialog.name))
    if dialog.description != QUESTION:
        fail("dialog description %r" % dialog.description)
    if not dialog.getState().contains(pyatspi.STATE_MODAL):
        fail("the dialog is not modal")
    labels = [l.name for l in descendants(dialog, pyatspi.ROLE_LABEL)]
    if labels != [QUESTION]:
        fail("dialog labels %r" % labels)
    answers = descendants(dialog, pyatspi.ROLE_PUSH_BUTTON)
    if [b.name for b in answers] != [words["no"], words["yes"]]:
        fail("dialog buttons %r" % [b.name for b in answers])
    text = descendants(dialog, pyatspi.ROLE_LABEL)[0].queryText()
    if text.getText(0, -1) != QUESTION or text.characterCount != len(QUESTION):
        fail("the message's text %r" % text.getText(0, -1))

    if dialog.get_object_locale() != words["locale"]:
        fail("dialog locale %r" % dialog.get_object_locale())
    if answers[1].get_object_locale() != words["locale"]:
        fail("button locale %r" % answers[1].get_object_locale())

    step("the focus event on the message")
    wait_for("focus on the message", lambda: ("label", QUESTION) in focus_events)

    step(words["yes"] + " pressed: the warning follow-up")
    press(answers[1])
    alert = wait_for("the warning follow-up", lambda: next(
        (d for d in dialogs(frame) if d.getRole() == pyatspi.ROLE_ALERT and d.description == FOLLOW_UP), None))
    if alert.name != words["warning"]:
        fail("follow-up named %r" % alert.name)
    images = [i.name for i in descendants(alert, pyatspi.ROLE_IMAGE)]
    if images != [words["warning"]]:
        fail("follow-up icon %r" % images)
    wait_for("the follow-up showing", lambda: ("alert", words["warning"]) in showing_events)
    wait_for("the question gone", lambda: len(dialogs(frame)) == 1)
    wait_for("focus on the follow-up's message", lambda: ("label", FOLLOW_UP) in focus_events)
    ok = descendants(alert, pyatspi.ROLE_PUSH_BUTTON)
    if [b.name for b in ok] != ["OK"]:
        fail("follow-up buttons %r" % [b.name for b in ok])

    step("OK pressed: the frame holds the main window's own children again")
    gone = ok[0].path
    press(ok[0])
    wait_for("the main window's own children", lambda: summary(frame) == main_children)
    pump(0.3)
    if summary(frame) != main_children:
        fail("frame children %r" % summary(frame))

    step("calls on an object that is gone, or never was: the bridge's own error")
    bus = accessibility_bus()
    name = app.app.bus_name
    calls = [
        ("org.a11y.atspi.Accessible", "GetRole", None),
        ("org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (0,))),
        ("org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (0,))),
        ("org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, -1))),
        ("org.freedesktop.DBus.Properties", "Get",
         GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name"))),
    ]
    for path in (gone, "/org/a11y/atspi/accessible/4000000000", "/org/a11y/atspi/accessible"):
        for interface, method, parameters in calls:
            error = remote_error(bus, name, path, interface, method, parameters)
            if error != "org.freedesktop.DBus.Error.UnknownObject":
                fail("%s.%s on %s answered %r" % (interface, method, path, error))
    if remote_error(bus, name, frame.path, "org.a11y.atspi.Accessible", "GetRole", None):
        fail("the frame no longer answers")
    print("all screen-reader checks passed", flush=True)


if __name__ == "__main__":
    main()
