/*
 * Tests filling a buffer from a random source that may give fewer bytes than asked, none at all,
 * or an error. Two scripted sources stand in for the system: one returns a byte count, the other
 * fills the whole request or fails, and in_chunks adapts the second to the form fill_by_calls
 * takes. Both write 7 into buffers that start as 0, so a byte left out shows, and both record
 * their calls, so asking too often or too seldom shows as well.
 */
#include "passgen/random/random_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "passgen/base/failure.h"

namespace passgen {
namespace {

// A generator that answers each call with the next of `answers`: a count
// of bytes (each written as 7), or -1 with the error given.
struct Scripted {
  struct Answer {
    long count;
    int error = 0;
  };
  std::vector<Answer> answers;
  std::size_t calls = 0;

  // The returned call holds a pointer to this object, which must outlive it; in exchange, `calls`
  // can be read after the fill.
  RandomCall call() {
    return [this](std::span<std::uint8_t> bytes) -> long {
      // at() throws once the script has run out, so one call too many fails the test instead of
      // reading past the end.
      const Answer answer = answers.at(calls++);
      if (answer.count < 0) {
        errno = answer.error;
        return -1;
      }
      // Writes from the front of the span, so the buffer only fills up if each call is given the
      // part still missing.
      for (long i = 0; i < answer.count; ++i) {
        bytes[static_cast<std::size_t>(i)] = 7;
      }
      return answer.count;
    };
  }
};

// The counts of each script add up to 10. The last one has fourteen empty answers but no more than
// seven in a row, so it passes only if a byte received restarts the count.
TEST(RandomCalls, AskAgainForTheRestUntilFull) {
  const struct {
    std::string name;
    std::vector<Scripted::Answer> answers;
  } cases[] = {
      {"one call", {{10}}},
      {"short answers", {{3}, {3}, {4}}},
      {"interrupted", {{-1, EINTR}, {4}, {-1, EINTR}, {6}}},
      {"seven empty answers, then bytes", {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {10}}},
      {"empty answers that are not in a row",
       {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {1}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {9}}},
  };
  for (const auto& c : cases) {
    Scripted source{c.answers};
    std::vector<std::uint8_t> bytes(10, 0);
    fill_by_calls(source.call(), bytes);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(10, 7)) << c.name;
    EXPECT_EQ(source.calls, c.answers.size()) << c.name;
  }
}

TEST(RandomCalls, AnErrorOrEightEmptyAnswersInARowFail) {
  const struct {
    std::string name;
    std::vector<Scripted::Answer> answers;
    std::string message;
  } cases[] = {
      {"an error", {{2}, {-1, EIO}}, "the random generator failed: " + std::string(strerror(EIO))},
      {"no bytes, again and again", std::vector<Scripted::Answer>(8, {0}),
       "the random generator returned no bytes"},
      {"no bytes after some",
       {{4}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}},
       "the random generator returned no bytes"},
  };
  for (const auto& c : cases) {
    Scripted source{c.answers};
    std::vector<std::uint8_t> bytes(10, 0);
    try {
      fill_by_calls(source.call(), bytes);
      // Reached only if the fill returns normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.what(), c.message) << c.name;
    }
    EXPECT_EQ(source.calls, c.answers.size()) << c.name << ": no call after the failure";
  }
}

// A getentropy-like call that writes 7s, fails as scripted (by call
// number, with the error given), and records the sizes it was asked for.
struct AllOrNothing {
  std::size_t fails_at = 0;  // 0: never
  int error = 0;
  std::vector<std::size_t> sizes;

  AllOrNothingCall call() {
    return [this](void* buffer, std::size_t size) {
      sizes.push_back(size);
      // The size is recorded before this test, so `fails_at` counts from 1 and a failed request
      // appears in `sizes` too.
      if (sizes.size() == fails_at) {
        errno = error;
        return -1;
      }
      std::memset(buffer, 7, size);
      return 0;
    };
  }
};

TEST(RandomCalls, AnAllOrNothingCallIsAskedInChunksOfItsLimitAtMost) {
  const struct {
    std::size_t size;
    AllOrNothing source;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {10, {}, {10}},
      {256, {}, {256}},
      {600, {}, {256, 256, 88}},
      {300, {2, EINTR, {}}, {256, 44, 44}},
  };
  // Copied, because the call changes its source while the cases are const. In the last case the
  // second request, for 44 bytes, is interrupted and made again, giving 256, 44, 44.
  for (auto c : cases) {
    std::vector<std::uint8_t> bytes(c.size, 0);
    fill_by_calls(in_chunks(c.source.call(), 256), bytes);
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(c.size, 7)) << c.size;
    EXPECT_EQ(c.source.sizes, c.sizes) << c.size;
  }
}

TEST(RandomCalls, AFailedChunkFailsTheFillWithItsError) {
  AllOrNothing source{2, EIO, {}};
  std::vector<std::uint8_t> bytes(600, 0);
  try {
    fill_by_calls(in_chunks(source.call(), 256), bytes);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.what(), "the random generator failed: " + std::string(strerror(EIO)));
  }
  // The second chunk fails, so the last 88 bytes are not asked for.
  EXPECT_EQ(source.sizes, (std::vector<std::size_t>{256, 256})) << "no call after the failure";
}

}  // namespace
}  // namespace passgen
