#include "wayland_clipboard.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "data_control_module.h"
#include "passgen/text/visible_text.h"

namespace passgen {

namespace {

// The module is looked for where the install puts it, reckoned from the
// folder passgen runs from (so that an install under any prefix finds its
// own), then beside passgen, where the build puts it. Never from the
// environment: whoever sets it would choose the code that sees the
// password.
std::string own_folder() {
  std::array<char, 4096> path{};
  const ssize_t size = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (size <= 0) {
    return {};
  }
  std::string folder(path.data(), static_cast<std::size_t>(size));
  return folder.substr(0, folder.rfind('/') + 1);
}

const PassgenDataControlTable* load_module() {
  const std::string folder = own_folder();
  if (folder.empty()) {
    return nullptr;
  }
  for (const std::string& place : {folder + PASSGEN_MODULE_FROM_BINDIR + "/passgen-wayland.so",
                                   folder + "passgen-wayland.so"}) {
    struct stat status {};
    if (stat(place.c_str(), &status) != 0) {
      continue;
    }
    // Never closed: the holder uses it until it exits.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      continue;  // its libwayland-client is not installed, say
    }
    void* entry = dlsym(module, passgen_data_control_entry);
    if (entry != nullptr) {
      return reinterpret_cast<PassgenDataControlEntry>(entry)();  // NOLINT(*-reinterpret-cast)
    }
  }
  return nullptr;
}

constexpr int patience_ms =
    static_cast<int>(std::chrono::milliseconds(display_patience).count()) - 500;

void hold(const PassgenDataControlTable& module, std::span<const char> text, std::uint32_t seconds,
          HolderLink& link) {
  const auto start = std::chrono::steady_clock::now();
  int missing = 0;
  PassgenDataControl* clipboard = module.open(patience_ms, &missing);
  if (clipboard == nullptr) {
    const char* name = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    switch (missing) {
      case passgen_no_data_control:
        link.unavailable("the Wayland compositor offers no data-control");
        break;
      case passgen_wayland_timed_out:
        link.failed("no clipboard: the Wayland compositor did not answer within " +
                    std::to_string(display_patience.count()) + " s");
        break;
      default:
        // The name comes from the environment: quoted so that it cannot
        // act on the terminal.
        link.unavailable("cannot reach the Wayland display " +
                         (name != nullptr ? visible(name) : std::string()));
    }
    return;
  }
  if (module.take(clipboard, text.data(), text.size(), patience_ms) != 0) {
    link.failed("no clipboard: the Wayland compositor did not take the selection");
  } else {
    link.held();
    const HolderLink::Ending ending = link.serve(
        module.descriptor(clipboard), [&] { return module.serve(clipboard) == 1; },
        seconds == 0 ? Deadline() : Deadline(start + std::chrono::seconds(seconds)));
    if (ending != HolderLink::Ending::lost) {
      module.give_up(clipboard, 1000);
    }
  }
  module.close(clipboard);
}

}  // namespace

bool has_wayland_module() { return load_module() != nullptr; }

std::unique_ptr<Holding> copy_to_wayland(std::span<const char> text, std::uint32_t seconds) {
  const PassgenDataControlTable* module = load_module();
  if (module == nullptr) {
    throw ClipboardUnavailable("passgen's Wayland module (passgen-wayland.so) is not installed");
  }
  return run_detached(text, [module, seconds](std::span<const char> copy, HolderLink& link) {
    hold(*module, copy, seconds, link);
  });
}

}  // namespace passgen
