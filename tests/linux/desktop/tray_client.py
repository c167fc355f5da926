#!/usr/bin/python3
"""What a tray host reads and does with a StatusNotifierItem: its
properties, its menu's labels, a click on a menu item, the middle click.

    tray_client.py SERVICE PATH props|labels|click LABEL|secondary
"""
import json
import sys

from gi.repository import Gio, GLib

service, path, command = sys.argv[1:4]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(object_path, interface, method, args, reply):
    return bus.call_sync(service, object_path, interface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def prop(name):
    return call(path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
                "(v)").unpack()[0]


def items():
    menu = prop("Menu")
    _revision, layout = call(menu, "com.canonical.dbusmenu", "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                             "(u(ia{sv}av))").unpack()
    found = []

    def walk(node):
        number, properties, children = node
        if "label" in properties:
            found.append((number, properties["label"], properties.get("type", "standard")))
        elif properties.get("type") == "separator":
            found.append((number, "-", "separator"))
        for child in children:
            walk(child)
    walk(layout)
    return menu, found


if command == "props":
    print(json.dumps({name: prop(name) for name in ("Title", "IconName", "IconThemePath", "Status")}))
elif command == "labels":
    print(json.dumps([label for _, label, _ in items()[1]]))
elif command == "click":
    menu, found = items()
    number = next(n for n, label, _ in found if label == sys.argv[4])
    call(menu, "com.canonical.dbusmenu", "Event", GLib.Variant("(isvu)", (number, "clicked", GLib.Variant("i", 0), 0)),
         None)
    print("clicked")
elif command == "secondary":
    call(path, "org.kde.StatusNotifierItem", "SecondaryActivate", GLib.Variant("(ii)", (0, 0)), None)
    print("activated")
