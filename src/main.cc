// passgen: random passwords, asked for at a prompt or on the command line.

#include <span>

#include "passgen/command_line.h"
#include "passgen/program.h"
#include "passgen/standard_streams.h"
#include "passgen/system_random.h"

int main(int argc, char* argv[]) {
  passgen::guard_standard_descriptors();
  passgen::StandardInput input;
  passgen::StandardOutput output;
  passgen::StandardError errors;
  passgen::SystemRandom random;
  const passgen::Command command = passgen::parse_command_line(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  return passgen::run_program(command, {input, output, errors, passgen::standard_output_options()},
                              random);
}
