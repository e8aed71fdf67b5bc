// passgen wired as main.cc wires it, but with a random source that serves
// one draw and fails on the next, so that end-to-end tests can see what a
// failing draw leaves on the real streams.

#include <span>

#include "fakes.h"
#include "passgen/program/program.h"
#include "passgen/streams/standard_streams.h"

int main(int argc, char* argv[]) {
  passgen::end_on_exhaustion();
  passgen::guard_standard_descriptors();
  passgen::StandardInput input;
  passgen::StandardOutput output;
  passgen::StandardError errors;
  passgen::testing::FailingBytes random(1);
  return passgen::run_command_line(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)),
      {input, output, errors, passgen::standard_output_options()}, random);
}
