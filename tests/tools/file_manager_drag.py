# Plays a file manager dragging onto another program: a small GTK window at the
# screen's corner presses on itself through XTest, drags to the screen point
# (x, y) and releases there, offering the items as text/uri-list ("files") or
# as plain text ("text", the first item). Exits when the drag has ended.
#
#   python3 file_manager_drag.py files|text X Y ITEM...
import ctypes
import sys

import gi

gi.require_version("Gtk", "3.0")
# Gtk first: it pulls in the Gdk of its own version, which an unversioned Gdk would not.
from gi.repository import Gtk, Gdk, GLib  # noqa: E402,I001

kind, tx, ty, items = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
dpy = ctypes.c_void_p(x11.XOpenDisplay(None))


def motion(x, y):
    xtst.XTestFakeMotionEvent(dpy, -1, x, y, 0)
    x11.XFlush(dpy)


def button(down):
    xtst.XTestFakeButtonEvent(dpy, 1, down, 0)
    x11.XFlush(dpy)


target = "text/uri-list" if kind == "files" else "text/plain"
win = Gtk.Window()
win.move(0, 0)
win.set_default_size(100, 100)
box = Gtk.EventBox()
win.add(box)
box.drag_source_set(
    Gdk.ModifierType.BUTTON1_MASK,
    [Gtk.TargetEntry.new(target, 0, 0)],
    Gdk.DragAction.COPY | Gdk.DragAction.MOVE,
)


def give(widget, context, data, info, time):
    if kind == "files":
        data.set_uris(items)
    else:
        data.set_text(items[0], -1)


box.connect("drag-data-get", give)
box.connect("drag-end", lambda *a: GLib.idle_add(Gtk.main_quit))

# Press inside the window, a few steps to the target, two small moves there so
# the target sees the pointer settle, then release.
steps = [lambda: motion(50, 50), lambda: button(True)]
steps += [(lambda i=i: motion(50 + (tx - 50) * i // 8, 50 + (ty - 50) * i // 8)) for i in range(1, 9)]
steps += [lambda: motion(tx + 2, ty + 1), lambda: motion(tx + 4, ty + 2), lambda: button(False)]


def step():
    if not steps:
        return False
    steps.pop(0)()
    return True


def start(*_):
    GLib.timeout_add(200, lambda: GLib.timeout_add(25, step) and False)
    return False


win.connect("map-event", start)
GLib.timeout_add(15000, Gtk.main_quit)
win.show_all()
Gtk.main()
