// passgen: random passwords, asked for at a prompt or on the command line.

#include <span>

#include "passgen/config/system_config_files.h"
#include "passgen/handoff/system_clipboard.h"
#include "passgen/handoff/system_qr.h"
#include "passgen/program/program.h"
#include "passgen/random/system_random.h"
#include "passgen/streams/standard_streams.h"

// The clipboard clearer sees the arguments first, program name included: when it returns a status,
// the process ends with it before any stream or random source exists.
int main(int argc, char* argv[]) {
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  if (const auto status = passgen::run_clipboard_clearer(arguments)) {
    return *status;
  }
  passgen::end_on_exhaustion();
  passgen::guard_standard_descriptors();
  // These objects are locals of main, so they outlive run_command_line(), which is handed the
  // clipboard, the QR encoder and the config files as plain pointers.
  passgen::StandardInput input;
  passgen::StandardOutput output;
  passgen::StandardError errors;
  passgen::SystemRandom random;
  passgen::SystemClipboard clipboard;
  passgen::SystemQrEncoder qr_encoder;
  const passgen::SystemConfigFiles config_files;
  return passgen::run_command_line(arguments,
                                   {input, output, errors, passgen::standard_output_options(),
                                    &clipboard, &qr_encoder, &config_files},
                                   random);
}
