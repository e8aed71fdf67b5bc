#pragma once

#include "passgen/handoff/qr_code.h"

namespace passgen {

// libqrencode, loaded when a code is first asked for, so that passgen
// neither needs nor loads it otherwise; in builds that cannot load
// libraries (the static and Windows ones), a refusal.
class SystemQrEncoder final : public QrEncoder {
 public:
  QrCode encode(std::span<const char> bytes) override;
};

}  // namespace passgen
