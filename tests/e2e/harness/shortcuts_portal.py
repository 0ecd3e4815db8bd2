"""A stand-in backend of the desktop portal's global shortcuts (org.freedesktop.impl.portal.
GlobalShortcuts) behind Debian's real portal frontend, which finds it through a .portal file:
Debian 12 has no backend that runs headless. Each call is written to the log named by the first
argument as one JSON line. The second argument says how BindShortcuts is answered: "grant",
"refuse" (as when the person declines), or "late" (granted after five seconds, then recorded as
{"method": "answered"}). Its extra methods
Press(id) and Release(id) are the test's hand: they emit Activated and Deactivated for the session
that bound the shortcut, as the desktop does when the person presses and lets go of its keys."""
import sys
import time

from gi.repository import GLib

from stand_in_service import StandInService

XML = """
<node><interface name="org.freedesktop.impl.portal.GlobalShortcuts">
  <method name="CreateSession">
    <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
  </method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
    <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
  </method>
  <method name="ListShortcuts">
    <arg type="o" direction="in"/><arg type="o" direction="in"/>
    <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
  </method>
  <method name="Press"><arg type="s" direction="in"/></method>
  <method name="Release"><arg type="s" direction="in"/></method>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""

INTERFACE = "org.freedesktop.impl.portal.GlobalShortcuts"
PATH = "/org/freedesktop/portal/desktop"
service = StandInService(sys.argv[1])
answer = sys.argv[2]
bound = {"session": None, "shortcuts": []}


def on_call(sender, method, params, invocation):
    if method == "CreateSession":
        _, session, app_id, _ = params.unpack()
        service.record(method=method, app_id=app_id)
        invocation.return_value(GLib.Variant("(ua{sv})", (0, {"session_id": GLib.Variant("s", session)})))
    elif method == "BindShortcuts":
        _, session, shortcuts, _, _ = params.unpack()
        service.record(method=method, shortcuts=[[name, properties] for name, properties in shortcuts])
        if answer == "refuse":
            invocation.return_value(GLib.Variant("(ua{sv})", (1, {})))
            return
        bound.update(session=session, shortcuts=shortcuts)
        given = GLib.Variant("(ua{sv})", (0, {"shortcuts": GLib.Variant("a(sa{sv})", [
            (name, {"description": GLib.Variant("s", properties.get("description", "")),
                    "trigger_description": GLib.Variant("s", properties.get("preferred_trigger", ""))})
            for name, properties in shortcuts])}))
        if answer == "late":
            def answer_now():
                invocation.return_value(given)
                service.record(method="answered")
            GLib.timeout_add_seconds(5, answer_now)
        else:
            invocation.return_value(given)
    elif method == "ListShortcuts":
        invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
    elif method in ("Press", "Release"):
        (name,) = params.unpack()
        invocation.return_value(None)
        signal = "Activated" if method == "Press" else "Deactivated"
        service.emit(PATH, INTERFACE, signal, "(osta{sv})",
                     (bound["session"] or "/", name, int(time.monotonic() * 1000), {}))
    else:
        invocation.return_value(None)


service.run("org.freedesktop.impl.portal.desktop.seloe2e", PATH, XML, on_call,
            lambda name: GLib.Variant("u", 1))
