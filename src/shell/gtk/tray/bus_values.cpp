/*
 * Copies a GVariant tuple into the arguments of a libdbus message by walking it recursively.
 * append_arguments takes the tuple over and appends each member; append_value chooses the libdbus
 * type from the GVariant type class and hands containers to append_container, which recurses into
 * a variant's contents, a byte string's bytes or the children.
 */
#include "shell/gtk/tray/bus_values.h"

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

using Variant = OwnedPtr<GVariant, g_variant_unref>;

void append_value(DBusMessageIter* to, GVariant* value);

// Each child's reference is dropped once it is appended.
void append_children(DBusMessageIter* to, GVariant* container) {
  const gsize count = g_variant_n_children(container);
  for (gsize i = 0; i < count; ++i) {
    const Variant child(g_variant_get_child_value(container, i));
    append_value(to, child.get());
  }
}

// `signature` is the element or contents type that libdbus needs to open an array or variant, and
// null for structs and dict entries.
void append_container(DBusMessageIter* to, int type, const char* signature, GVariant* value) {
  DBusMessageIter inside;
  dbus_message_iter_open_container(to, type, signature, &inside);
  if (type == DBUS_TYPE_VARIANT) {
    const Variant inner(g_variant_get_variant(value));
    append_value(&inside, inner.get());
  } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) {
    const auto* bytes = static_cast<const guint8*>(g_variant_get_data(value));
    dbus_message_iter_append_fixed_array(&inside, DBUS_TYPE_BYTE, &bytes,
                                         static_cast<int>(g_variant_get_size(value)));
  } else {
    append_children(&inside, value);
  }
  dbus_message_iter_close_container(to, &inside);
}

// GVariant's type classes are D-Bus's type codes. libdbus fails only when out of memory, which
// ends the process anyway.
void append_value(DBusMessageIter* to, GVariant* value) {
  const int type = g_variant_classify(value);
  switch (type) {
    case DBUS_TYPE_BOOLEAN: {
      // dbus_bool_t is four bytes while GVariant stores a boolean in one, so the raw copy of the
      // default case would not fit.
      const dbus_bool_t truth = g_variant_get_boolean(value);
      dbus_message_iter_append_basic(to, type, &truth);
      return;
    }
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE: {
      const char* text = g_variant_get_string(value, nullptr);
      dbus_message_iter_append_basic(to, type, &text);
      return;
    }
    case DBUS_TYPE_VARIANT: {
      const Variant inner(g_variant_get_variant(value));
      append_container(to, type, g_variant_get_type_string(inner.get()), value);
      return;
    }
    case DBUS_TYPE_ARRAY:
      // An array's type is "a" and its element's type.
      append_container(to, type, g_variant_get_type_string(value) + 1, value);
      return;
    case G_VARIANT_CLASS_TUPLE:
      append_container(to, DBUS_TYPE_STRUCT, nullptr, value);
      return;
    case G_VARIANT_CLASS_DICT_ENTRY:
      append_container(to, DBUS_TYPE_DICT_ENTRY, nullptr, value);
      return;
    default:
      // The other fixed-size numbers: the same bytes in both.
      dbus_message_iter_append_basic(to, type, g_variant_get_data(value));
  }
}

}  // namespace

void append_arguments(DBusMessage* message, GVariant* arguments) {
  const Variant owned(g_variant_ref_sink(arguments));
  DBusMessageIter to;
  dbus_message_iter_init_append(message, &to);
  append_children(&to, owned.get());
}

}  // namespace shell::gtk
