// passgen: answers each password length typed at its prompt with a random
// password of that length.

#include "passgen/dialogue.h"
#include "passgen/failure.h"
#include "passgen/generator.h"
#include "passgen/input_buffer.h"
#include "passgen/output_buffer.h"
#include "passgen/standard_streams.h"
#include "passgen/system_random.h"

int main() {
  passgen::guard_standard_descriptors();
  passgen::StandardInput input;
  passgen::StandardOutput output;
  passgen::SystemRandom random;
  try {
    passgen::OutputBuffer out(output, passgen::standard_output_options());
    passgen::InputBuffer in(input, out);
    passgen::PasswordGenerator generator(random);
    passgen::run_dialogue(in, out, generator);
  } catch (const passgen::Failure& failure) {
    passgen::report_failure(failure.what());
    return 1;
  }
  return 0;
}
