#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "passgen/streams/input_buffer.h"
#include "passgen/streams/output_buffer.h"

namespace passgen {

// The process's standard streams, read and written without any buffering of
// the C or C++ library: the program buffers by itself.

class StandardInput final : public ByteReader {
 public:
  std::size_t read(std::span<char> buffer) override;
};

class StandardOutput final : public ByteSink {
 public:
  void write(std::span<const char> bytes) override;
};

class StandardError final : public ByteSink {
 public:
  void write(std::span<const char> bytes) override;
};

// How standard output should be buffered: line by line on a terminal, where
// a person reads along, and in large blocks elsewhere.
OutputBuffer::Options standard_output_options();

// Has std::terminate report running out of memory on standard error and
// end the program with status 1. The program catches every exception it
// throws, so terminate is reached only when not even an exception could
// be allocated.
void end_on_exhaustion();

// Makes sure the three standard descriptors are taken before anything else
// opens a file. Otherwise a file opened later, by a library say, could get
// the number of a closed one and be read as input or written as output.
void guard_standard_descriptors();

}  // namespace passgen
