#pragma once

#include <stdexcept>

namespace passgen {

// A fault the program cannot go on after: the random source, standard input
// or standard output has failed. The message names what failed and why.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace passgen
