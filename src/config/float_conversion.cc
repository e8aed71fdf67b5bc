// toml++ converts floating-point numbers with std::from_chars and
// std::to_chars for double. In GCC 12's static libstdc++ these bring the
// C++ locale machinery, the maths library and their symbols into every
// start of passgen, config file or not: a tenth of its start-up. passgen
// takes no floating-point value (a float in the file is reported as a
// value of the wrong type for its key), so the linker is told
// (--wrap, see CMakeLists.txt) to send toml++'s two calls here instead:
// the same conversions through the C library's strtod and snprintf, which
// read and write '.' as the C++ functions do, since passgen never changes
// the C locale.

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {

std::from_chars_result __wrap__ZSt10from_charsPKcS0_RdSt12chars_format(
    const char* first, const char* last, double& value, std::chars_format /*format*/) {
  // toml++ has checked the syntax already and hands over digits, a
  // point, an exponent and signs alone.
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) {
    return {first, std::errc::invalid_argument};
  }
  if (errno == ERANGE) {
    return {first + (end - text.c_str()), std::errc::result_out_of_range};
  }
  value = read;
  return {first + (end - text.c_str()), std::errc{}};
}

std::to_chars_result __wrap__ZSt8to_charsPcS_d(char* first, char* last, double value) {
  std::array<char, 32> text{};
  const int length = std::snprintf(text.data(), text.size(), "%.17g", value);
  if (length < 0 || length > last - first) {
    return {last, std::errc::value_too_large};
  }
  std::copy(text.data(), text.data() + length, first);
  return {first + length, std::errc{}};
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
