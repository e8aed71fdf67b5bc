#pragma once

// What passgen and its Wayland module share: the module is loaded at run
// time (it links libwayland-client, which passgen does not need), and
// hands passgen one table of functions. The "_v1" in its name changes
// whenever the table does, so that a stale module is never called wrong.

#include <cstddef>

extern "C" {

struct PassgenDataControl;  // a connection and the selection it offers

// Why open() found no clipboard.
enum PassgenDataControlMissing {
  passgen_no_wayland_display = 1,  // nothing answers at WAYLAND_DISPLAY
  passgen_no_data_control = 2,     // the compositor offers no data-control, or no seat
  passgen_wayland_timed_out = 3,   // it did not answer in time
};

struct PassgenDataControlTable {
  // Connects to the compositor of WAYLAND_DISPLAY and finds a seat and its
  // data-control, waiting at most `milliseconds`. Null, with the reason in
  // `missing`, when there is none.
  PassgenDataControl* (*open)(int milliseconds, int* missing);

  // Offers `size` bytes at `text` (kept there, not copied) as the
  // selection, marked secret; 0 once the compositor has taken it, -1 when
  // it has not in `milliseconds` or refused it.
  int (*take)(PassgenDataControl* clipboard, const char* text, std::size_t size, int milliseconds);

  // The connection's descriptor, to wait on.
  int (*descriptor)(PassgenDataControl* clipboard);

  // Answers what the compositor has sent, without waiting; 1 while the
  // selection is still ours, 0 once another took it or the compositor went
  // away.
  int (*serve)(PassgenDataControl* clipboard);

  // Empties the selection if it is still ours, waiting at most
  // `milliseconds` for the compositor to have done it.
  void (*give_up)(PassgenDataControl* clipboard, int milliseconds);

  // Disconnects and frees all.
  void (*close)(PassgenDataControl* clipboard);
};

using PassgenDataControlEntry = const PassgenDataControlTable* (*)();
}

// The one symbol the module exports.
inline constexpr const char* passgen_data_control_entry = "passgen_data_control_v1";
