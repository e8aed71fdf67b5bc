// Asks the X11 clipboard's owner for MULTIPLE targets at once, as the ICCCM
// describes, and prints what came back, one line a pair:
//   UTF8_STRING <text>, x-kde-passwordManagerHint <text>, and for a target
//   nobody offers, "refused" if its property came back as None.
// Used by handoff_test.py; exits 1 with a message if the owner does not
// answer as the ICCCM asks.

#include <xcb/xcb.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// xcb hands out replies and events allocated with malloc, which the caller must release with free,
// not delete.
struct Free {
  void operator()(void* memory) const { std::free(memory); }  // NOLINT: xcb's allocation
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// Waits for the server's answer on each call. The 0 asks the server to create the atom if it does
// not exist, so even a target nobody offers gets a valid atom to ask for. An error gives XCB_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : XCB_NONE;
}

// Reads a property of whatever type and leaves it in place. The length is counted in 32-bit units,
// so at most 16384 bytes come back.
Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t name) {
  return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr));
}

int fail(const char* why) {
  std::fprintf(stderr, "x11_multiple_probe: %s\n", why);
  return 1;
}

}  // namespace

int main() {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    return fail("cannot open the display");
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  // The window is never mapped; it is there to be the requestor, on which the owner stores its
  // answers as properties.
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t pairs_property = atom(connection, "PASSGEN_PROBE_PAIRS");
  // Three pairs: a target at each even index, and after it the property that is to receive that
  // target's data.
  const std::array<xcb_atom_t, 6> asked = {atom(connection, "UTF8_STRING"),
                                           atom(connection, "PASSGEN_PROBE_1"),
                                           atom(connection, "x-kde-passwordManagerHint"),
                                           atom(connection, "PASSGEN_PROBE_2"),
                                           atom(connection, "PASSGEN_NO_SUCH_TARGET"),
                                           atom(connection, "PASSGEN_PROBE_3")};
  // The pairs must be on the window before the conversion is requested, since the owner reads from
  // there what to convert. The count is in 32-bit items, six atoms, not bytes.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, pairs_property,
                      atom(connection, "ATOM_PAIR"), 32, asked.size(), asked.data());
  xcb_convert_selection(connection, window, atom(connection, "CLIPBOARD"),
                        atom(connection, "MULTIPLE"), pairs_property, XCB_CURRENT_TIME);
  // Requests wait in xcb's output buffer; without this the owner might never see them and the loop
  // below would wait for ever.
  xcb_flush(connection);
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    const Reply<xcb_generic_event_t> owned(event);
    // The top bit marks an event sent by another client, as a selection owner's answer is, so it
    // is masked off: 159 & 0x7f is 31, XCB_SELECTION_NOTIFY. Other events are skipped.
    if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
      continue;
    }
    const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);  // NOLINT
    // An owner that refuses the whole request answers with the property set to None.
    if (notify->property != pairs_property) {
      return fail("the owner refused MULTIPLE");
    }
    const auto pairs = property(connection, window, pairs_property);
    // Six atoms of four bytes make 24.
    if (!pairs || pairs->format != 32 || xcb_get_property_value_length(pairs.get()) != 24) {
      return fail("the owner did not write the pairs back");
    }
    // Points into the reply held by pairs, so it is valid only as long as that lives.
    const auto* answered = static_cast<const xcb_atom_t*>(xcb_get_property_value(pairs.get()));
    // Steps from target to target, at 0, 2 and 4; the entry after each is its property, which the
    // owner replaces with None if it could not convert that target.
    for (std::size_t i = 0; i < asked.size(); i += 2) {
      const char* label = i == 0 ? "UTF8_STRING" : i == 2 ? "x-kde-passwordManagerHint" : "other";
      if (answered[i + 1] == XCB_NONE) {
        std::printf("%s refused\n", label);
        continue;
      }
      const auto value = property(connection, window, answered[i + 1]);
      // A property's value has a length but no terminating zero, so the string is built from both.
      const std::string text(static_cast<const char*>(xcb_get_property_value(value.get())),
                             static_cast<std::size_t>(xcb_get_property_value_length(value.get())));
      std::printf("%s %s\n", label, text.c_str());
    }
    xcb_disconnect(connection);
    return 0;
  }
  // Reached when xcb_wait_for_event returns null, which it does once the connection has failed.
  return fail("the display went away");
}
