#include "passgen/base/failure.h"
#include "passgen/handoff/system_qr.h"

namespace passgen {

// Static and Windows builds: they cannot load libqrencode, and Debian has
// no static or Windows build of it to link.
QrCode SystemQrEncoder::encode(std::span<const char> /*bytes*/) {
  throw Failure(
      "no QR code: this build of passgen has no QR support (the static and Windows builds "
      "carry no QR library; the Debian package and 'make build' have it)");
}

}  // namespace passgen
