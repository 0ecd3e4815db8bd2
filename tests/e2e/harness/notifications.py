"""A stand-in desktop notification server on the session bus. Each Notify call is written to the file
named by the first argument as one JSON line: app, icon, summary, body."""
import sys

from gi.repository import GLib

from stand_in_service import StandInService

XML = """
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>"""

service = StandInService(sys.argv[1])
counter = [0]


def on_call(sender, method, params, invocation):
    if method == "Notify":
        app, _, icon, summary, body, _, _, _ = params.unpack()
        counter[0] += 1
        service.record(app=app, icon=icon, summary=summary, body=body)
        invocation.return_value(GLib.Variant("(u)", (counter[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "test", "1", "1.2")))
    else:
        invocation.return_value(None)


service.run("org.freedesktop.Notifications", "/org/freedesktop/Notifications", XML, on_call)
