#!/usr/bin/python3
"""A screen reader's view of sdl-overlay, through Debian's pyatspi.

The game has no accessibility of its own: while a dialog asks, the
overlay's frame (named by the window's title) holds it. Exits 0 when every
step holds, 1 with the failed step otherwise.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CONTEXT = GLib.MainContext.default()
QUESTION = "Sair do jogo?"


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
    return [c for c in children(frame) if c.getRole() == pyatspi.ROLE_DIALOG]


def ask(window):
    subprocess.run(["xdotool", "key", "--window", window, "space"], check=True)


def question(frame):
    dialog = wait_for("the question in the frame", lambda: next(iter(dialogs(frame)), None))
    if dialog.name != "Confirmação" or dialog.description != QUESTION:
        fail("dialog %r described %r" % (dialog.name, dialog.description))
    buttons = descendants(dialog, pyatspi.ROLE_PUSH_BUTTON)
    if [b.name for b in buttons] != ["Não", "Sim"]:
        fail("dialog buttons %r" % [b.name for b in buttons])
    return buttons


def press(button):
    if not button.queryAction().doAction(0):
        fail("the action of %r was refused" % button.name)


def main():
    name, window = sys.argv[1], sys.argv[2]

    step("the application with one frame named by its window, and nothing in it")
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("application %s on the desktop" % name,
                   lambda: next((a for a in children(desktop) if a and a.name == name), None))
    frames = wait_for("its frame", lambda: [f for f in children(app) if f.getRole() == pyatspi.ROLE_FRAME])
    if [f.name for f in frames] != ["sdl-overlay"]:
        fail("frames %r" % [f.name for f in frames])
    frame = frames[0]
    if frame.childCount != 0:
        fail("the frame holds %d children before any question" % frame.childCount)

    step("the space bar asks: the dialog is in the frame; \"Não\" pressed by its action")
    ask(window)
    press(question(frame)[0])
    wait_for("the question gone", lambda: frame.childCount == 0)

    step("asked again; \"Sim\" pressed by its action ends the game")
    ask(window)
    press(question(frame)[1])
    print("all screen-reader checks passed", flush=True)


if __name__ == "__main__":
    main()
