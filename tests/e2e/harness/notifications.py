"""A stand-in desktop notification server on the session bus. Each Notify call is written to the file
named by the first argument as one JSON line: id, app, icon, summary, body, actions; each
CloseNotification call as {"closed": id}. Its extra method Click(id, token) is the test's hand: it
emits what a server emits when the person clicks the notification (ActivationToken with the token
unless it is empty, ActionInvoked "default", then NotificationClosed with reason 2)."""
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
  <method name="Click"><arg type="u" direction="in"/><arg type="s" direction="in"/></method>
  <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>"""

INTERFACE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
service = StandInService(sys.argv[1])
counter = [0]


def on_call(sender, method, params, invocation):
    if method == "Notify":
        app, _, icon, summary, body, actions, _, _ = params.unpack()
        counter[0] += 1
        service.record(id=counter[0], app=app, icon=icon, summary=summary, body=body, actions=actions)
        invocation.return_value(GLib.Variant("(u)", (counter[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "test", "1", "1.2")))
    elif method == "CloseNotification":
        service.record(closed=params.unpack()[0])
        invocation.return_value(None)
    elif method == "Click":
        clicked, token = params.unpack()
        invocation.return_value(None)
        if token:
            service.emit(PATH, INTERFACE, "ActivationToken", "(us)", (clicked, token))
        service.emit(PATH, INTERFACE, "ActionInvoked", "(us)", (clicked, "default"))
        service.emit(PATH, INTERFACE, "NotificationClosed", "(uu)", (clicked, 2))
    else:
        invocation.return_value(None)


service.run(INTERFACE, PATH, XML, on_call)
