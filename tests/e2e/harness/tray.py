"""The test's side of the stand-in StatusNotifierWatcher: which tray items registered, and calling
them as a panel does (activate, the menu's layout, clicks on its entries)."""
from . import bus
from .wait import wait_for

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class TrayItem:
    def __init__(self, session, bus_name, path):
        self.session = session
        self.bus_name = bus_name
        self.path = path

    def __repr__(self):
        return f"TrayItem({self.bus_name}{self.path})"

    def _call(self, path, method, arguments=None):
        return bus.call(self.session, self.bus_name, path, method, arguments)

    def properties(self):
        """Every property of the item (Id, Title, Status, IconName, IconPixmap, Menu, ...)."""
        return self._call(self.path, "org.freedesktop.DBus.Properties.GetAll", f"('{ITEM}',)")[0]

    def activate(self, x=0, y=0):
        """A left click on the icon."""
        self._call(self.path, f"{ITEM}.Activate", f"({x}, {y})")

    def secondary_activate(self, x=0, y=0):
        """A middle click on the icon."""
        self._call(self.path, f"{ITEM}.SecondaryActivate", f"({x}, {y})")

    def context_menu(self, x=0, y=0):
        self._call(self.path, f"{ITEM}.ContextMenu", f"({x}, {y})")

    def menu_path(self):
        return self.properties()["Menu"]

    def menu(self):
        """The item's menu as the panel reads it: {"id", "properties", "children": [...]}."""
        _, layout = self._call(self.menu_path(), f"{MENU}.GetLayout", "(0, -1, @as [])")

        def entry(node):
            node_id, properties, children = node
            return {"id": node_id, "properties": properties, "children": [entry(child) for child in children]}
        return entry(layout)

    def menu_entries(self):
        """The entries of the menu and its submenus, depth first, each {"id", "properties", ...}."""
        found = []

        def walk(node):
            for child in node["children"]:
                found.append(child)
                walk(child)
        walk(self.menu())
        return found

    def click_menu_entry(self, label):
        """Clicks the entry whose label (without "_" mnemonics) is `label`, as a panel does."""
        entries = self.menu_entries()
        labels = [entry["properties"].get("label", "").replace("_", "") for entry in entries]
        if label not in labels:
            raise AssertionError(f"no menu entry {label!r}; there are {labels}")
        entry_id = entries[labels.index(label)]["id"]
        self._call(self.menu_path(), f"{MENU}.Event", f"({entry_id}, 'clicked', <0>, uint32 0)")


class StatusNotifierWatcher:
    """Started by Session.start_status_notifier_watcher(); `recording` holds its log."""

    def __init__(self, session, recording):
        self.session = session
        self.recording = recording

    def items(self):
        """The items registered now, oldest first."""
        current = {}
        for entry in self.recording.entries():
            key = (entry["bus_name"], entry["path"])
            if entry["event"] == "registered":
                current[key] = TrayItem(self.session, *key)
            else:
                current.pop(key, None)
        return list(current.values())

    def wait_for_item(self, timeout=30):
        """The first item registered now, once there is one."""
        return wait_for("a tray item to register", self.items, timeout=timeout)[0]


def host_items(session):
    """The items registered with the session's real tray host (waybar, xfce4-panel), as it lists
    them: a bus name, with the item's path where it is not the default one."""
    registered = bus.call(session, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                          "org.freedesktop.DBus.Properties.Get",
                          "('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems')")[0]
    items = []
    for entry in registered:
        name, slash, path = entry.partition("/")
        items.append(TrayItem(session, name, slash + path if slash else "/StatusNotifierItem"))
    return items


def wait_for_host_item(session, timeout=30):
    return wait_for("a tray item registered with the tray host", lambda: host_items(session),
                    timeout=timeout)[0]
