#include "passgen/handoff/system_clipboard.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "detached_holder.h"
#include "program_clipboard.h"
#include "wayland_clipboard.h"
#include "x11_clipboard.h"

namespace passgen {

struct SystemClipboard::Held {
  std::unique_ptr<Holding> holding;
};

namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
  return value != nullptr && *value != '\0';
}

}  // namespace

SystemClipboard::SystemClipboard() = default;
SystemClipboard::~SystemClipboard() = default;

void SystemClipboard::keep() {
  if (held_ && held_->holding) {
    held_->holding->keep();
  }
}

Copied SystemClipboard::copy(std::span<const char> text, std::uint32_t seconds) {
#ifdef __APPLE__
  held_ = std::make_unique<Held>(copy_with_programs(
      {"pbcopy", nullptr, {"pbpaste"}, {"pbcopy"}, "pbcopy", false}, text, seconds));
  return {held_->holding->way(), held_->holding->warning()};
#else
  // Each way in turn, the reasons of those that are not there kept for
  // the message if none is. Wayland's own protocol first: an X11
  // selection reaches Wayland programs only where the compositor passes it
  // on (wlroots' only while an X11 window has focus, and without the
  // secret mark). Without passgen's Wayland module, wl-copy comes before
  // X11 for the same reason.
  const bool wayland = set("WAYLAND_DISPLAY");
  const bool x11 = set("DISPLAY");
  struct Way {
    bool wanted;
    std::unique_ptr<Holding> (*copy)(std::span<const char>, std::uint32_t);
    const char* way;
  };
  const auto through_wl_copy = [](std::span<const char> t, std::uint32_t s) {
    return copy_with_programs(wayland_programs(), t, s);
  };
  const bool module = wayland && has_wayland_module();
  const Way ways[] = {
      {module, copy_to_wayland, "through Wayland's data-control, marked secret"},
      {wayland && !module, through_wl_copy, nullptr},
      {x11, copy_to_x11, "through X11, marked secret"},
      {wayland && module, through_wl_copy, nullptr},
  };
  std::vector<std::string> reasons;
  for (const Way& way : ways) {
    if (!way.wanted) {
      continue;
    }
    try {
      held_ = std::make_unique<Held>(Held{way.copy(text, seconds)});
      const Holding& holding = *held_->holding;
      return {way.way != nullptr ? way.way : holding.way(), holding.warning()};
    } catch (const ClipboardUnavailable& why) {
      if (std::find(reasons.begin(), reasons.end(), why.what()) == reasons.end()) {
        reasons.emplace_back(why.what());
      }
    }
  }
  if (reasons.empty()) {
    throw Failure("no clipboard: neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  std::string message = "no clipboard: ";
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    message += (i == 0 ? "" : i + 1 == reasons.size() ? ", and " : ", ") + reasons[i];
  }
  throw Failure(message);
#endif
}

}  // namespace passgen
