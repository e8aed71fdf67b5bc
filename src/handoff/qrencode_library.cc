#include <dlfcn.h>
#include <qrencode.h>

#include <memory>
#include <string>

#include "passgen/base/failure.h"
#include "passgen/base/wipe.h"
#include "passgen/handoff/system_qr.h"

namespace passgen {

namespace {

// libqrencode's two calls passgen makes, found when a code is asked for.
struct QrLibrary {
  decltype(&QRcode_encodeData) encode_data;
  decltype(&QRcode_free) free;
};

QrLibrary load_library() {
  // Never closed: loaded once for the one code a run draws.
  void* library = dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    throw Failure(
        "no QR code: libqrencode.so.4 cannot be loaded (install the package libqrencode4)");
  }
  void* encode = dlsym(library, "QRcode_encodeData");
  void* free = dlsym(library, "QRcode_free");
  if (encode == nullptr || free == nullptr) {
    throw Failure("no QR code: libqrencode.so.4 lacks QRcode_encodeData");
  }
  // NOLINTBEGIN(*-reinterpret-cast): dlsym's way
  return {reinterpret_cast<decltype(&QRcode_encodeData)>(encode),
          reinterpret_cast<decltype(&QRcode_free)>(free)};
  // NOLINTEND(*-reinterpret-cast)
}

}  // namespace

QrCode SystemQrEncoder::encode(std::span<const char> bytes) {
  const QrLibrary library = load_library();
  // Version 0: the smallest that holds the bytes, in byte mode.
  const std::unique_ptr<QRcode, decltype(library.free)> code(
      library.encode_data(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),  // NOLINT
                          0, QR_ECLEVEL_M),
      library.free);
  if (!code) {
    throw Failure("no QR code: libqrencode could not encode the password");
  }
  QrCode result;
  result.width = static_cast<std::size_t>(code->width);
  result.dark.resize(result.width * result.width);
  for (std::size_t i = 0; i < result.dark.size(); ++i) {
    result.dark[i] = (code->data[i] & 1) != 0;  // the lowest bit: dark
  }
  // The modules spell the password out.
  wipe(code->data, result.dark.size());
  return result;
}

}  // namespace passgen
