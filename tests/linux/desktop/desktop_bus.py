#!/usr/bin/python3
"""Stands in for the desktop on a private session bus: a notification
service and a StatusNotifierWatcher (the tray's host). Writes what it gets
as JSON lines to the file it is given; the tests click a notification with
its extra method TestClick(id).

    desktop_bus.py LOG      (with DBUS_SESSION_BUS_ADDRESS set)
"""
import json
import sys

from gi.repository import Gio, GLib

LOG = open(sys.argv[1], "a", buffering=1)


def record(**entry):
    LOG.write(json.dumps(entry) + "\n")


NOTIFICATIONS = Gio.DBusNodeInfo.new_for_xml("""<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<method name="TestClick"><arg type="u" direction="in"/></method>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>""").interfaces[0]

WATCHER = Gio.DBusNodeInfo.new_for_xml("""<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface></node>""").interfaces[0]

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items = {}
next_id = [1]


def notifications_call(connection, sender, path, interface, method, args, invocation):
    if method == "Notify":
        app, _replaces, icon, summary, body, actions, hints, _timeout = args.unpack()
        number = next_id[0]
        next_id[0] += 1
        record(notify=number, app=app, icon=icon, summary=summary, body=body, actions=actions,
               hints={key: str(value) for key, value in hints.items()})
        invocation.return_value(GLib.Variant("(u)", (number,)))
    elif method == "TestClick":
        (number,) = args.unpack()
        connection.emit_signal(None, path, interface, "ActionInvoked", GLib.Variant("(us)", (number, "default")))
        connection.emit_signal(None, path, interface, "NotificationClosed", GLib.Variant("(uu)", (number, 2)))
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("test", "vantrel", "1", "1.2")))
    else:
        invocation.return_value(None)


def item_gone(connection, name):
    if items.pop(name, None) is not None:
        record(itemGone=name)


def watcher_call(connection, sender, path, interface, method, args, invocation):
    if method == "RegisterStatusNotifierItem":
        (where,) = args.unpack()
        # An item names its object path (AppIndicator) or its bus name.
        service, object_path = (sender, where) if where.startswith("/") else (where, "/StatusNotifierItem")
        items[service] = Gio.bus_watch_name_on_connection(connection, service, Gio.BusNameWatcherFlags.NONE,
                                                          None, item_gone)
        record(item=service, path=object_path)
        connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                               GLib.Variant("(s)", (service + object_path,)))
    invocation.return_value(None)


def watcher_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", list(items))
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


bus.register_object("/org/freedesktop/Notifications", NOTIFICATIONS, notifications_call, None, None)
bus.register_object("/StatusNotifierWatcher", WATCHER, watcher_call, watcher_property, None)
for name in ("org.freedesktop.Notifications", "org.kde.StatusNotifierWatcher"):
    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, None, None)
record(ready=True)
GLib.MainLoop().run()
