// Runs a fuzzing harness over files instead of under libFuzzer: every file
// named and every file inside every folder named, each once, in name order.
// The test suite replays each harness's corpus this way in its own builds,
// so that a change that breaks a reader on a known input fails there; the
// search for new inputs stays with scripts/fuzz.sh.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

// The files to replay, or false with a line on standard error when an
// argument names nothing readable.
bool collect_inputs(int argc, char **argv, std::vector<fs::path> *inputs) {
  for (int i = 1; i < argc; i++) {
    std::error_code error;
    fs::path named(argv[i]);
    if (fs::is_directory(named, error)) {
      for (const fs::directory_entry &entry : fs::recursive_directory_iterator(named, error)) {
        if (entry.is_regular_file()) inputs->push_back(entry.path());
      }
    } else if (fs::is_regular_file(named, error)) {
      inputs->push_back(named);
    }
    if (error || !fs::exists(named)) {
      std::fprintf(stderr, "cannot read inputs from %s\n", argv[i]);
      return false;
    }
  }
  std::sort(inputs->begin(), inputs->end());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<fs::path> inputs;
  if (!collect_inputs(argc, argv, &inputs)) return 2;
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s file-or-folder...: no inputs to replay\n", argv[0]);
    return 2;
  }
  for (const fs::path &input : inputs) {
    std::ifstream file(input, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.eof() && file.fail()) {
      std::fprintf(stderr, "cannot read %s\n", input.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s\n", input.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  marblo_fuzz::remove_scratch();
  return 0;
}
