// The Wayland clipboard through data-control: a small module that passgen
// loads when --clip runs on Wayland, so that passgen itself needs no
// libwayland-client. The password never passes through libwayland: a
// paste hands the holder a pipe, and the bytes are written to it directly.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "data_control_module.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

struct PassgenDataControl {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwlr_data_control_manager_v1* manager = nullptr;
  zwlr_data_control_device_v1* device = nullptr;
  zwlr_data_control_source_v1* source = nullptr;
  zwlr_data_control_offer_v1* offer = nullptr;  // the selection last announced
  std::string_view text;
  bool ours = false;
  bool lost = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// What a paste may ask for: the password's bytes as text, and the mark
// that clipboard managers and histories read to leave it out.
constexpr std::string_view text_types[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                           "TEXT", "STRING"};
constexpr std::string_view secret_type = "x-kde-passwordManagerHint";
constexpr std::string_view secret_mark = "secret";

int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads and handles what arrives until `done` is set or `deadline`
// passes; false only when the connection failed.
bool dispatch_until(wl_display* display, Clock::time_point deadline, const bool& done) {
  for (;;) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) {
        return false;
      }
    }
    if (done) {
      wl_display_cancel_read(display);
      return true;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    pollfd watched{wl_display_get_fd(display), POLLIN, 0};
    const int ready = poll(&watched, 1, milliseconds_left(deadline));
    if (ready <= 0) {
      wl_display_cancel_read(display);
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      return ready == 0;  // out of time is not a failure
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      return false;
    }
  }
}

// Waits until the compositor has handled all asked so far.
bool round_trip(wl_display* display, Clock::time_point deadline) {
  bool done = false;
  static const wl_callback_listener listener = {
      [](void* data, wl_callback* callback, std::uint32_t) {
        *static_cast<bool*>(data) = true;
        wl_callback_destroy(callback);
      }};
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &listener, &done);
  return dispatch_until(display, deadline, done) && done;
}

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
  auto* clipboard = static_cast<PassgenDataControl*>(data);
  if (clipboard->seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
    clipboard->seat =
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (clipboard->manager == nullptr &&
             std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
    clipboard->manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
  }
}

void on_global_remove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

// A paste: the text, or the mark, written to the pipe it came with. The
// pipe is made non-blocking so that a reader that never reads cannot stop
// the holder; the password fits a pipe's buffer many times over.
void on_send(void* data, zwlr_data_control_source_v1* /*source*/, const char* type, int32_t fd) {
  const auto* clipboard = static_cast<PassgenDataControl*>(data);
  const std::string_view asked(type);
  std::string_view answer;
  if (asked == secret_type) {
    answer = secret_mark;
  } else {
    for (const std::string_view offered : text_types) {
      if (asked == offered) {
        answer = clipboard->text;
      }
    }
  }
  (void)fcntl(fd, F_SETFL, O_NONBLOCK);
  while (!answer.empty()) {
    const ssize_t put = write(fd, answer.data(), answer.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      break;
    }
    answer.remove_prefix(static_cast<std::size_t>(put));
  }
  close(fd);
}

void on_cancelled(void* data, zwlr_data_control_source_v1* /*source*/) {
  auto* clipboard = static_cast<PassgenDataControl*>(data);
  clipboard->ours = false;
  clipboard->lost = true;
}

const zwlr_data_control_source_v1_listener source_listener = {on_send, on_cancelled};

void on_data_offer(void* /*data*/, zwlr_data_control_device_v1* /*device*/,
                   zwlr_data_control_offer_v1* /*offer*/) {}

// Each announced selection replaces the last; only the newest is kept, to
// be destroyed in turn.
void on_selection(void* data, zwlr_data_control_device_v1* /*device*/,
                  zwlr_data_control_offer_v1* offer) {
  auto* clipboard = static_cast<PassgenDataControl*>(data);
  if (clipboard->offer != nullptr) {
    zwlr_data_control_offer_v1_destroy(clipboard->offer);
  }
  clipboard->offer = offer;
}

void on_finished(void* data, zwlr_data_control_device_v1* /*device*/) {
  auto* clipboard = static_cast<PassgenDataControl*>(data);
  clipboard->ours = false;
  clipboard->lost = true;
}

void on_primary_selection(void* /*data*/, zwlr_data_control_device_v1* /*device*/,
                          zwlr_data_control_offer_v1* offer) {
  if (offer != nullptr) {
    zwlr_data_control_offer_v1_destroy(offer);
  }
}

const zwlr_data_control_device_v1_listener device_listener = {on_data_offer, on_selection,
                                                              on_finished, on_primary_selection};

void close_clipboard(PassgenDataControl* clipboard) {
  if (clipboard == nullptr) {
    return;
  }
  if (clipboard->offer != nullptr) {
    zwlr_data_control_offer_v1_destroy(clipboard->offer);
  }
  if (clipboard->source != nullptr) {
    zwlr_data_control_source_v1_destroy(clipboard->source);
  }
  if (clipboard->device != nullptr) {
    zwlr_data_control_device_v1_destroy(clipboard->device);
  }
  if (clipboard->manager != nullptr) {
    zwlr_data_control_manager_v1_destroy(clipboard->manager);
  }
  if (clipboard->seat != nullptr) {
    wl_seat_destroy(clipboard->seat);
  }
  if (clipboard->registry != nullptr) {
    wl_registry_destroy(clipboard->registry);
  }
  if (clipboard->display != nullptr) {
    wl_display_flush(clipboard->display);
    wl_display_disconnect(clipboard->display);
  }
  delete clipboard;  // NOLINT(*-owning-memory): a C interface's handle
}

PassgenDataControl* open_clipboard(int milliseconds, int* missing) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    *missing = passgen_no_wayland_display;
    return nullptr;
  }
  auto* clipboard = new PassgenDataControl{};  // NOLINT(*-owning-memory): a C interface's handle
  clipboard->display = display;
  clipboard->registry = wl_display_get_registry(display);
  wl_registry_add_listener(clipboard->registry, &registry_listener, clipboard);
  if (!round_trip(display, deadline)) {
    *missing =
        milliseconds_left(deadline) == 0 ? passgen_wayland_timed_out : passgen_no_wayland_display;
    close_clipboard(clipboard);
    return nullptr;
  }
  if (clipboard->seat == nullptr || clipboard->manager == nullptr) {
    *missing = passgen_no_data_control;
    close_clipboard(clipboard);
    return nullptr;
  }
  clipboard->device =
      zwlr_data_control_manager_v1_get_data_device(clipboard->manager, clipboard->seat);
  zwlr_data_control_device_v1_add_listener(clipboard->device, &device_listener, clipboard);
  return clipboard;
}

int take(PassgenDataControl* clipboard, const char* text, std::size_t size, int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  clipboard->text = std::string_view(text, size);
  clipboard->source = zwlr_data_control_manager_v1_create_data_source(clipboard->manager);
  zwlr_data_control_source_v1_add_listener(clipboard->source, &source_listener, clipboard);
  for (const std::string_view type : text_types) {
    zwlr_data_control_source_v1_offer(clipboard->source, type.data());
  }
  zwlr_data_control_source_v1_offer(clipboard->source, secret_type.data());
  zwlr_data_control_device_v1_set_selection(clipboard->device, clipboard->source);
  clipboard->ours = true;
  if (!round_trip(clipboard->display, deadline) || !clipboard->ours) {
    clipboard->ours = false;
    return -1;
  }
  return 0;
}

int descriptor(PassgenDataControl* clipboard) { return wl_display_get_fd(clipboard->display); }

int serve(PassgenDataControl* clipboard) {
  const bool never = false;
  if (!dispatch_until(clipboard->display, Clock::now(), never)) {
    clipboard->ours = false;
    clipboard->lost = true;
  }
  return clipboard->ours ? 1 : 0;
}

void give_up(PassgenDataControl* clipboard, int milliseconds) {
  if (!clipboard->ours || clipboard->lost) {
    return;
  }
  // The compositor may have handed the selection to another already; its
  // cancelled event, handled first, would have said so.
  (void)serve(clipboard);
  if (!clipboard->ours) {
    return;
  }
  zwlr_data_control_device_v1_set_selection(clipboard->device, nullptr);
  clipboard->ours = false;
  (void)round_trip(clipboard->display, Clock::now() + std::chrono::milliseconds(milliseconds));
}

const PassgenDataControlTable table = {open_clipboard, take,    descriptor,
                                       serve,          give_up, close_clipboard};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PassgenDataControlTable*
passgen_data_control_v1() {
  return &table;
}
