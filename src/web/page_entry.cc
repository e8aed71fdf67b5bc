// The web page's way into the program: the entry the console program
// runs, with the arguments the page's controls make, standard output and
// error handed to the page's script, no input (the dialogue ends at once)
// and the browser's generator as the random source. Besides it, the facts
// the controls need, from the same code.

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "passgen/base/wipe.h"
#include "passgen/handoff/wifi_code.h"
#include "passgen/numbers/strength.h"
#include "passgen/program/program.h"
#include "passgen/random/system_random.h"
#include "passgen/streams/input_buffer.h"
#include "passgen/streams/output_buffer.h"

namespace {

// emscripten's macro writes JavaScript, not C++.
// clang-format off
EM_JS(void, hand_to_page, (int stream, const char* bytes, std::size_t size), {
  Module["passgenWrite"](stream, HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

// Where the page's script collects a stream: 1 for output, 2 for errors.
class PageSink final : public passgen::ByteSink {
 public:
  explicit PageSink(int stream) : stream_(stream) {}
  void write(std::span<const char> bytes) override {
    hand_to_page(stream_, bytes.data(), bytes.size());
  }

 private:
  int stream_;
};

class NoInput final : public passgen::ByteReader {
 public:
  std::size_t read(std::span<char> /*buffer*/) override { return 0; }
};

std::span<const char* const> arguments_of(int count, const char* const* arguments) {
  return {arguments, static_cast<std::size_t>(count)};
}

}  // namespace

extern "C" {

// Runs passgen with `arguments` (the first being the program's name) and
// returns its exit status; its output reaches the page as it is written.
EMSCRIPTEN_KEEPALIVE int passgen_run(int count, const char* const* arguments) {
  NoInput input;
  PageSink output(1);
  PageSink errors(2);
  passgen::SystemRandom random;
  return passgen::run_command_line(arguments_of(count, arguments),
                                   {input, output, errors, passgen::OutputBuffer::Options{}},
                                   random);
}

// Writes the facts of `arguments` to `facts` (shortest and longest length,
// the length a run would make and its bits), hands the page the bits as -v
// writes them (on stream 1) and returns 1; returns 0 when the arguments
// are wrong or make no passwords.
EMSCRIPTEN_KEEPALIVE int passgen_setting_facts(int count, const char* const* arguments,
                                               double* facts) {
  const auto found = passgen::setting_facts(arguments_of(count, arguments));
  if (!found) {
    return 0;
  }
  facts[0] = found->shortest;
  facts[1] = found->longest;
  facts[2] = found->length;
  facts[3] = found->bits;
  const std::string bits = passgen::format_bits(found->bits);
  hand_to_page(1, bits.data(), bits.size());
  return 1;
}

// Hands the page the text of the QR code that joins Wi-Fi network
// `network` with `password`, as --qr --wifi draws it (on stream 1).
EMSCRIPTEN_KEEPALIVE void passgen_wifi_text(const char* network, const char* password, int hidden) {
  std::string text = passgen::wifi_code_text(network, password, hidden != 0);
  hand_to_page(1, text.data(), text.size());
  passgen::wipe(text.data(), text.size());
}

}  // extern "C"
