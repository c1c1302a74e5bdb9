// Runs a fuzz target without libFuzzer: seeded random inputs of random
// lengths, plus every file named on the command line. Usage:
//   <target> [-runs=N] [-seed=S] [-max_len=L] [files...]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Supplied by the fuzz target linked with this runner; its return value is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  long runs = 10000;
  unsigned long seed = 1;
  size_t maxLen = 4096;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // rfind at position 0 is a prefix test; a malformed number parses as 0, so "-runs=x" runs only
    // the named files.
    if (arg.rfind("-runs=", 0) == 0) {
      runs = std::strtol(arg.c_str() + 6, nullptr, 10);
    } else if (arg.rfind("-seed=", 0) == 0) {
      seed = std::strtoul(arg.c_str() + 6, nullptr, 10);
    } else if (arg.rfind("-max_len=", 0) == 0) {
      maxLen = std::strtoul(arg.c_str() + 9, nullptr, 10);
    } else if (!arg.empty() && arg[0] != '-') {
      files.push_back(arg);
    }
  }
  // Named files run first, each as one whole input; a file that cannot be opened arrives as an
  // empty input.
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  // Fixed seed: the same seed, runs and max_len replay the same inputs.
  std::mt19937_64 rng(seed);
  std::vector<uint8_t> buf;
  for (long r = 0; r < runs; ++r) {
    // Lengths span 0 to maxLen inclusive: with 4096, rng() % 4097.
    buf.resize(rng() % (maxLen + 1));
    for (auto& b : buf)
      b = static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("%ld random inputs and %zu files run\n", runs, files.size());
  return 0;
}
