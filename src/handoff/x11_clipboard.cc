#include "x11_clipboard.h"

#include <poll.h>
#include <xcb/xcb.h>
#ifdef PASSGEN_XCB_LOADED
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detached_holder.h"
#include "passgen/base/failure.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

// The libxcb calls the holder makes: linked in (static builds), or found
// in libxcb.so.1 when --clip first asks, so that passgen neither needs nor
// loads it otherwise.
struct Xcb {
  decltype(&xcb_connect) connect;
  decltype(&xcb_connection_has_error) connection_has_error;
  decltype(&xcb_disconnect) disconnect;
  decltype(&xcb_get_setup) get_setup;
  decltype(&xcb_setup_roots_iterator) setup_roots_iterator;
  decltype(&xcb_screen_next) screen_next;
  decltype(&xcb_generate_id) generate_id;
  decltype(&xcb_create_window) create_window;
  decltype(&xcb_intern_atom) intern_atom;
  decltype(&xcb_intern_atom_reply) intern_atom_reply;
  decltype(&xcb_set_selection_owner) set_selection_owner;
  decltype(&xcb_get_selection_owner) get_selection_owner;
  decltype(&xcb_get_selection_owner_reply) get_selection_owner_reply;
  decltype(&xcb_change_property) change_property;
  decltype(&xcb_send_event) send_event;
  decltype(&xcb_flush) flush;
  decltype(&xcb_poll_for_event) poll_for_event;
  decltype(&xcb_wait_for_event) wait_for_event;
  decltype(&xcb_get_file_descriptor) get_file_descriptor;
  decltype(&xcb_get_property) get_property;
  decltype(&xcb_get_property_reply) get_property_reply;
  decltype(&xcb_get_property_value) get_property_value;
  decltype(&xcb_get_property_value_length) get_property_value_length;
};

#ifdef PASSGEN_XCB_LOADED
template <typename Function>
void find(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    throw ClipboardUnavailable(std::string("libxcb.so.1 lacks ") + name);
  }
  function = reinterpret_cast<Function>(symbol);  // NOLINT(*-reinterpret-cast): dlsym's way
}

Xcb load_xcb() {
  // Never closed: the holder uses it until it exits.
  void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    throw ClipboardUnavailable("libxcb.so.1 cannot be loaded (install the package libxcb1)");
  }
  Xcb xcb{};
  find(library, "xcb_connect", xcb.connect);
  find(library, "xcb_connection_has_error", xcb.connection_has_error);
  find(library, "xcb_disconnect", xcb.disconnect);
  find(library, "xcb_get_setup", xcb.get_setup);
  find(library, "xcb_setup_roots_iterator", xcb.setup_roots_iterator);
  find(library, "xcb_screen_next", xcb.screen_next);
  find(library, "xcb_generate_id", xcb.generate_id);
  find(library, "xcb_create_window", xcb.create_window);
  find(library, "xcb_intern_atom", xcb.intern_atom);
  find(library, "xcb_intern_atom_reply", xcb.intern_atom_reply);
  find(library, "xcb_set_selection_owner", xcb.set_selection_owner);
  find(library, "xcb_get_selection_owner", xcb.get_selection_owner);
  find(library, "xcb_get_selection_owner_reply", xcb.get_selection_owner_reply);
  find(library, "xcb_change_property", xcb.change_property);
  find(library, "xcb_send_event", xcb.send_event);
  find(library, "xcb_flush", xcb.flush);
  find(library, "xcb_poll_for_event", xcb.poll_for_event);
  find(library, "xcb_wait_for_event", xcb.wait_for_event);
  find(library, "xcb_get_file_descriptor", xcb.get_file_descriptor);
  find(library, "xcb_get_property", xcb.get_property);
  find(library, "xcb_get_property_reply", xcb.get_property_reply);
  find(library, "xcb_get_property_value", xcb.get_property_value);
  find(library, "xcb_get_property_value_length", xcb.get_property_value_length);
  return xcb;
}
#else
Xcb load_xcb() {
  return {&xcb_connect,
          &xcb_connection_has_error,
          &xcb_disconnect,
          &xcb_get_setup,
          &xcb_setup_roots_iterator,
          &xcb_screen_next,
          &xcb_generate_id,
          &xcb_create_window,
          &xcb_intern_atom,
          &xcb_intern_atom_reply,
          &xcb_set_selection_owner,
          &xcb_get_selection_owner,
          &xcb_get_selection_owner_reply,
          &xcb_change_property,
          &xcb_send_event,
          &xcb_flush,
          &xcb_poll_for_event,
          &xcb_wait_for_event,
          &xcb_get_file_descriptor,
          &xcb_get_property,
          &xcb_get_property_reply,
          &xcb_get_property_value,
          &xcb_get_property_value_length};
}
#endif

// What xcb hands back is the C library's to free.
struct Free {
  void operator()(void* memory) const {
    std::free(memory);  // NOLINT(*-no-malloc, *-owning-memory): xcb's allocation
  }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// The atoms the holder names, interned together in one round trip.
enum Atom : std::size_t {
  clipboard,
  targets,
  timestamp,
  utf8_string,
  text,
  text_plain_utf8,
  text_plain,
  password_hint,
  multiple,
  atom_pair,
  atom_count
};
constexpr std::array<const char*, atom_count> atom_names = {
    "CLIPBOARD",  "TARGETS",
    "TIMESTAMP",  "UTF8_STRING",
    "TEXT",       "text/plain;charset=utf-8",
    "text/plain", "x-kde-passwordManagerHint",
    "MULTIPLE",   "ATOM_PAIR"};

// Clipboard managers (Klipper, CopyQ, GNOME's history) leave out what
// offers this type holding "secret", as password managers mark theirs.
constexpr std::string_view secret_hint = "secret";

class Holder {
 public:
  Holder(const Xcb& xcb, xcb_connection_t* connection, int screen_number)
      : xcb_(xcb), connection_(connection) {
    xcb_screen_iterator_t screens = xcb_.setup_roots_iterator(xcb_.get_setup(connection_));
    for (int i = 0; i < screen_number && screens.rem > 1; ++i) {
      xcb_.screen_next(&screens);
    }
    window_ = xcb_.generate_id(connection_);
    // Never mapped: a window only to own the selection and hear of changes
    // to its own properties, which is how it learns the server's time.
    const std::array<std::uint32_t, 1> events = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_.create_window(connection_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1,
                       0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                       events.data());
    std::array<xcb_intern_atom_cookie_t, atom_count> cookies{};
    for (std::size_t i = 0; i < atom_count; ++i) {
      cookies.at(i) = xcb_.intern_atom(connection_, 0,
                                       static_cast<std::uint16_t>(std::strlen(atom_names.at(i))),
                                       atom_names.at(i));
    }
    // Asked for with the atoms, so that both come back in one round trip:
    // passgen waits for all of this.
    ask_server_time();
    for (std::size_t i = 0; i < atom_count; ++i) {
      const Reply<xcb_intern_atom_reply_t> reply(
          xcb_.intern_atom_reply(connection_, cookies.at(i), nullptr));
      if (!reply) {
        throw Failure("no X11 clipboard: the X server did not answer");
      }
      atoms_.at(i) = reply->atom;
    }
  }

  // Takes the selection, with the server's time as the ICCCM asks (not
  // CurrentTime), and says whether it owns it now.
  bool take(std::span<const char> text) {
    text_ = text;
    owned_at_ = server_time();
    xcb_.set_selection_owner(connection_, window_, atoms_[clipboard], owned_at_);
    return owner() == window_;
  }

  // Answers the requests that came; false once another program took the
  // selection or the server went away.
  bool handle() {
    bool sent_text = false;
    while (xcb_generic_event_t* event = xcb_.poll_for_event(connection_)) {
      const Reply<xcb_generic_event_t> owned(event);
      const std::uint8_t type = event->response_type & 0x7f;
      if (type == XCB_SELECTION_CLEAR) {
        owned_at_ = XCB_CURRENT_TIME;
        return false;  // someone else's now: theirs to keep
      }
      if (type == XCB_SELECTION_REQUEST) {
        sent_text |= answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));  // NOLINT
      }
    }
    xcb_.flush(connection_);
    if (sent_text) {
      forget_sent();
    }
    return xcb_.connection_has_error(connection_) == 0;
  }

  [[nodiscard]] int descriptor() const { return xcb_.get_file_descriptor(connection_); }

  // Empties the clipboard if it is still ours: with the time it was taken
  // at, the server ignores the request once anybody has taken it since.
  void give_up() {
    if (owned_at_ == XCB_CURRENT_TIME || xcb_.connection_has_error(connection_) != 0) {
      return;
    }
    xcb_.set_selection_owner(connection_, XCB_NONE, atoms_[clipboard], owned_at_);
    (void)owner();  // a round trip: the request has been carried out
  }

  // libxcb copies each request into a buffer of its own before sending
  // it, and keeps it there: a harmless request of zeros, as long as the
  // buffer, written over it once it has gone out.
  void forget_sent() {
    constexpr std::size_t buffer = 16384;  // libxcb's XCB_QUEUE_BUFFER_SIZE
    constexpr std::size_t header = 24;     // a ChangeProperty request's
    const std::vector<char> zeros(buffer - header);
    xcb_.flush(connection_);
    xcb_.change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                         XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(zeros.size()),
                         zeros.data());
    xcb_.flush(connection_);
  }

 private:
  // A zero-length change to a property of its own window: the server
  // answers with an event that carries its time, which server_time() waits
  // for.
  void ask_server_time() {
    xcb_.change_property(connection_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME,
                         XCB_ATOM_STRING, 8, 0, "");
  }

  xcb_timestamp_t server_time() {
    xcb_.flush(connection_);
    while (xcb_generic_event_t* event = xcb_.wait_for_event(connection_)) {
      const Reply<xcb_generic_event_t> owned(event);
      if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        return reinterpret_cast<xcb_property_notify_event_t*>(event)->time;  // NOLINT
      }
    }
    throw Failure("no X11 clipboard: the X server went away");
  }

  xcb_window_t owner() {
    const Reply<xcb_get_selection_owner_reply_t> reply(xcb_.get_selection_owner_reply(
        connection_, xcb_.get_selection_owner(connection_, atoms_[clipboard]), nullptr));
    return reply ? reply->owner : XCB_NONE;
  }

  // Answers one request; true if the password went out.
  bool answer(const xcb_selection_request_event_t& request) {
    // Obsolete clients name no property: the target is used instead.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool sent_text = false;
    bool served = request.selection == atoms_[clipboard] &&
                  (request.time == XCB_CURRENT_TIME || request.time >= owned_at_);
    if (served) {
      served =
          request.target == atoms_[multiple]
              ? request.property != XCB_NONE && put_each(request.requestor, property, sent_text)
              : put(request.requestor, property, request.target, sent_text);
    }
    std::array<char, 32> event{};  // events travel as 32 bytes
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : XCB_NONE;
    std::memcpy(event.data(), &notify, sizeof notify);
    xcb_.send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event.data());
    return sent_text;
  }

  // MULTIPLE, as the ICCCM has it: the requestor's property holds pairs of
  // a target and a property; each is answered on its property, and a
  // pair that cannot be has its property replaced by None.
  bool put_each(xcb_window_t requestor, xcb_atom_t property, bool& sent_text) {
    const Reply<xcb_get_property_reply_t> reply(xcb_.get_property_reply(
        connection_,
        xcb_.get_property(connection_, 0, requestor, property, atoms_[atom_pair], 0, 1024),
        nullptr));
    if (!reply || reply->format != 32) {
      return false;
    }
    const auto count = static_cast<std::size_t>(xcb_.get_property_value_length(reply.get())) / 4;
    const auto* values = static_cast<const xcb_atom_t*>(xcb_.get_property_value(reply.get()));
    std::vector<xcb_atom_t> pairs(values, values + count - count % 2);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      const xcb_atom_t target = pairs[i];
      if (pairs[i + 1] == XCB_NONE || target == atoms_[multiple] ||
          !put(requestor, pairs[i + 1], target, sent_text)) {
        pairs[i + 1] = XCB_NONE;
      }
    }
    xcb_.change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_[atom_pair],
                         32, static_cast<std::uint32_t>(pairs.size()), pairs.data());
    return true;
  }

  // Puts the selection in the form `target` names on the requestor's
  // property; false for a form it does not offer.
  bool put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target, bool& sent_text) {
    const std::array<xcb_atom_t, 9> offered = {
        atoms_[targets],     atoms_[timestamp],       atoms_[multiple],
        atoms_[utf8_string], XCB_ATOM_STRING,         atoms_[text],
        atoms_[text_plain],  atoms_[text_plain_utf8], atoms_[password_hint]};
    const auto text_types = std::span(offered).subspan(3, 5);
    if (target == atoms_[targets]) {
      xcb_.change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                           32, offered.size(), offered.data());
    } else if (target == atoms_[timestamp]) {
      xcb_.change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property,
                           XCB_ATOM_INTEGER, 32, 1, &owned_at_);
    } else if (target == atoms_[password_hint]) {
      xcb_.change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                           secret_hint.size(), secret_hint.data());
    } else if (std::ranges::find(text_types, target) != text_types.end()) {
      // The password is ASCII: the same bytes in every text type. TEXT is
      // answered as STRING, as the ICCCM allows.
      const xcb_atom_t type = target == atoms_[text] ? xcb_atom_t{XCB_ATOM_STRING} : target;
      xcb_.change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                           static_cast<std::uint32_t>(text_.size()), text_.data());
      sent_text = true;
    } else {
      return false;
    }
    return true;
  }

  const Xcb& xcb_;
  xcb_connection_t* connection_;
  xcb_window_t window_ = XCB_NONE;
  std::array<xcb_atom_t, atom_count> atoms_{};
  xcb_timestamp_t owned_at_ = XCB_CURRENT_TIME;
  std::span<const char> text_;
};

void hold(const Xcb& xcb, std::span<const char> text, std::uint32_t seconds, HolderLink& link) {
  const auto start = std::chrono::steady_clock::now();
  int screen = 0;
  xcb_connection_t* connection = xcb.connect(nullptr, &screen);
  if (xcb.connection_has_error(connection) != 0) {
    const char* display = std::getenv("DISPLAY");  // NOLINT(concurrency-mt-unsafe): one thread
    xcb.disconnect(connection);
    // The name comes from the environment: quoted so that it cannot act
    // on the terminal.
    link.unavailable(std::string("cannot open the X display ") +
                     (display != nullptr ? visible(display) : ""));
    return;
  }
  {
    Holder holder(xcb, connection, screen);
    if (!holder.take(text)) {
      link.failed("no clipboard: another program kept the X11 clipboard");
    } else {
      link.held();
      const HolderLink::Ending ending = link.serve(
          holder.descriptor(), [&holder] { return holder.handle(); },
          seconds == 0 ? Deadline() : Deadline(start + std::chrono::seconds(seconds)));
      if (ending != HolderLink::Ending::lost) {
        holder.give_up();
      }
      holder.forget_sent();
    }
  }
  xcb.disconnect(connection);
}

}  // namespace

std::unique_ptr<Holding> copy_to_x11(std::span<const char> text, std::uint32_t seconds) {
  const Xcb xcb = load_xcb();
  return run_detached(text, [&xcb, seconds](std::span<const char> copy, HolderLink& link) {
    hold(xcb, copy, seconds, link);
  });
}

}  // namespace passgen
