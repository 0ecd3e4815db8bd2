"""A stand-in file manager on the session bus (org.freedesktop.FileManager1). Each ShowItems,
ShowFolders or ShowItemProperties call is written to the file named by the first argument as one
JSON line: method, uris."""
import sys

from stand_in_service import StandInService

XML = """
<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""

service = StandInService(sys.argv[1])


def on_call(sender, method, params, invocation):
    uris, _ = params.unpack()
    service.record(method=method, uris=uris)
    invocation.return_value(None)


service.run("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", XML, on_call)
