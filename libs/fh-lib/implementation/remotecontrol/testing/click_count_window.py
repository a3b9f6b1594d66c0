#!/usr/bin/python3
"""A GTK window that reports how GTK counts the clicks it receives.

Usage: click_count_window.py READY_FILE PRESSES SECONDS
Shows a 400x300 window at the top-left corner of the X screen ($DISPLAY; no
window manager), creates READY_FILE once the window can take clicks, and
prints GTK's double-click time once ("double-click-time <ms>") and then one
line per button press: "press <button> <n_press> <x> <y> <time>", where n_press
is GTK's click count (2 for the second click of a double click) and time the
event's X server time in milliseconds. Quits after PRESSES presses or SECONDS
seconds.
"""
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    ready_file, presses, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    app = Gtk.Application()
    seen = []

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title="click count")
        window.set_default_size(400, 300)
        area = Gtk.DrawingArea()
        gesture = Gtk.GestureClick()
        gesture.set_button(0)

        def pressed(g, n_press, x, y):
            print("press", g.get_current_button(), n_press, round(x), round(y), g.get_current_event_time(),
                  flush=True)
            seen.append(n_press)
            if len(seen) >= presses:
                GLib.timeout_add(50, application.quit)

        gesture.connect("pressed", pressed)
        area.add_controller(gesture)
        window.set_child(area)
        window.present()
        print("double-click-time", window.get_settings().get_property("gtk-double-click-time"), flush=True)

        def announce():
            with open(ready_file, "w") as f:
                f.write("ready\n")
            return False

        def first_frame(widget, clock):
            # The window is mapped and drawn; a little later the server has
            # surely made it viewable.
            GLib.timeout_add(200, announce)
            return False

        area.add_tick_callback(first_frame)
        GLib.timeout_add(int(seconds * 1000), application.quit)

    app.connect("activate", activate)
    app.run([])


if __name__ == "__main__":
    os.environ.setdefault("GDK_BACKEND", "x11")
    os.environ.setdefault("GSK_RENDERER", "cairo")  # no GL on a virtual server
    os.environ.setdefault("GTK_A11Y", "none")
    main()
