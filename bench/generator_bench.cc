// Microbenchmarks of the generator core: how fast bytes become characters,
// apart from the random generator and the operating system.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "passgen/passwords/alphabet.h"
#include "passgen/passwords/generator.h"
#include "passgen/random/system_random.h"

namespace {

// One block of real random bytes, replayed: the generator sees realistic
// data, including rejected bytes, at no cost per byte.
class ReplayedBlock final : public passgen::ByteSource {
 public:
  ReplayedBlock() : block_(passgen::RandomPool::block_size) {
    passgen::SystemRandom().fill(block_);
  }
  void fill(std::span<std::uint8_t> bytes) override {
    for (std::size_t done = 0; done < bytes.size(); done += block_.size()) {
      const std::size_t count = std::min(block_.size(), bytes.size() - done);
      std::copy_n(block_.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(done));
    }
  }

 private:
  std::vector<std::uint8_t> block_;
};

// Bytes to characters alone, through one mapping path.
void MapSextets(benchmark::State& state, passgen::MappingPath path) {
  ReplayedBlock source;
  std::vector<std::uint8_t> bytes(64 * 1024);
  source.fill(bytes);
  std::vector<char> out(bytes.size() / 3 * 4 + passgen::mapping_overrun);
  for (auto _ : state) {
    benchmark::DoNotOptimize(path.map(bytes, out.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// Whole passwords of the given length: pool, mapping, skipped bytes and wiping.
void FillPassword(benchmark::State& state) {
  ReplayedBlock source;
  passgen::RandomPool pool(source);
  passgen::UniformDraws draws(pool);
  passgen::PasswordGenerator generator(draws);
  std::vector<char> password(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    generator.fill(password);
    benchmark::DoNotOptimize(password.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FillPassword)->Arg(16)->Arg(4096)->Arg(64 * 1024);

// The ceiling: the kernel's generator in the block size the pool asks for.
void SystemRandomBlock(benchmark::State& state) {
  passgen::SystemRandom random;
  std::vector<std::uint8_t> block(passgen::RandomPool::block_size);
  for (auto _ : state) {
    random.fill(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(SystemRandomBlock);

}  // namespace

int main(int argc, char** argv) {
  for (const passgen::MappingPath& path : passgen::mapping_paths()) {
    benchmark::RegisterBenchmark(("MapSextets/" + std::string(path.name)).c_str(), MapSextets,
                                 path);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
