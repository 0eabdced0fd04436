#!/usr/bin/python3
"""A screen reader's view of sdl-overlay, through Debian's pyatspi.

The game has no accessibility of its own: while a dialog asks, the
overlay's frame (named by the window's title) holds it. Exits 0 when every
step holds, 1 with the failed step otherwise.
"""
import subprocess
import sys

import pyatspi

# The steps a screen reader's checks are made of, shared with DemoLumora's
# (the test script puts tests/atspi on the module path).
from atspi_client import children, descendants, fail, press, step, wait_for

QUESTION = "Sair do jogo?"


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
