/*
 * Checks that `append_arguments` writes a GVariant tuple into a libdbus message so that GDBus
 * reads back an equal value. Each text case is parsed to a GVariant, appended to a method call,
 * marshalled to bytes, parsed by GDBus and compared by type and value. The cases cover basic
 * types, nested variants, empty typed arrays, and the tray's menu-layout and icon shapes.
 */
#include "shell/gtk/tray/bus_values.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {
namespace {

using Variant = OwnedPtr<GVariant, g_variant_unref>;

// What GDBus reads back from the bytes of a libdbus message the arguments were appended to.
Variant read_back(GVariant* arguments) {
  const OwnedPtr<DBusMessage, dbus_message_unref> message(
      dbus_message_new_method_call("org.example.Peer", "/", "org.example.Peer", "Take"));
  append_arguments(message.get(), arguments);
  dbus_message_set_serial(message.get(), 1);
  char* blob = nullptr;
  int length = 0;
  EXPECT_TRUE(dbus_message_marshal(message.get(), &blob, &length));
  // libdbus allocates the marshalled buffer, and this owner frees it with `dbus_free` once GDBus
  // has parsed it.
  const OwnedPtr<char, dbus_free> owned(blob);
  ErrorSlot error;
  const auto parsed = GObjectPtr<GDBusMessage>::adopt(
      g_dbus_message_new_from_blob(reinterpret_cast<guchar*>(blob), static_cast<gsize>(length),
                                   G_DBUS_CAPABILITY_FLAGS_NONE, error.out()));
  EXPECT_TRUE(parsed) << error.message();
  // The body belongs to the parsed message, so it gets its own reference before the message is
  // released; a null result lets the caller's ASSERT report the failure.
  return Variant(parsed ? g_variant_ref(g_dbus_message_get_body(parsed.get())) : nullptr);
}

TEST(BusValues, ArgumentsReachTheMessageUnchanged) {
  for (const char* text : {
           "(true, false)",
           "(byte 7, int16 -2, uint16 3, -4, uint32 5, int64 -6, uint64 7, 1.5)",
           "('text', objectpath '/a/b', signature 'a{sv}')",
           "(<'inner'>, <<int16 1>>, <@as []>)",
           // the menu's layout, as GetLayout answers it
           "(uint32 1, (0, {'children-display': <'submenu'>}, [<(1, {'label': <'Quit'>, "
           "'enabled': <true>}, @av [])>]))",
           // the item's image and tooltip
           "([(2, 1, [byte 1, 2, 3, 4, 5, 6, 7, 8])], @ay [], ('', @a(iiay) [], '3 unread', ''))",
           "(@ai [], [1, -2, 3])",
       }) {
    const Variant sent(g_variant_parse(nullptr, text, nullptr, nullptr, nullptr));
    ASSERT_TRUE(sent) << text;
    const Variant back = read_back(sent.get());
    ASSERT_TRUE(back) << text;
    const GCharPtr printed(g_variant_print(back.get(), TRUE));
    // `g_variant_equal` compares both type and value; the typed printout shows what came back on a
    // mismatch.
    EXPECT_TRUE(g_variant_equal(back.get(), sent.get()))
        << text << " came back as " << printed.get();
  }
}

}  // namespace
}  // namespace shell::gtk
