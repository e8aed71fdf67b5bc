// passgen: random passwords, asked for at a prompt or on the command line.

#include <span>

#include "passgen/program/program.h"
#include "passgen/random/system_random.h"
#include "passgen/streams/standard_streams.h"

int main(int argc, char* argv[]) {
  passgen::end_on_exhaustion();
  passgen::guard_standard_descriptors();
  passgen::StandardInput input;
  passgen::StandardOutput output;
  passgen::StandardError errors;
  passgen::SystemRandom random;
  return passgen::run_command_line(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)),
      {input, output, errors, passgen::standard_output_options()}, random);
}
