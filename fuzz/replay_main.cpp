// Runs a fuzzing harness over files instead of under libFuzzer: every file
// named and every file inside every folder named, each once, in name order.
// It ends with one line that counts the inputs; -v (or --verbose) first names
// every input as it starts. An input the harness dies on is always named.
// The test suite replays each harness's corpus this way in its own builds,
// so that a change that breaks a reader on a known input fails there; the
// search for new inputs stays with scripts/fuzz.sh.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

// The input being replayed, kept where a dying process can still write it.
char current_input[4096];

// Async-signal-safe: only write(2).
void name_current_input() {
  constexpr char prefix[] = "died on input ";
  if (!current_input[0]) return;
  if (write(STDERR_FILENO, prefix, sizeof prefix - 1) < 0) return;
  if (write(STDERR_FILENO, current_input, std::strlen(current_input)) < 0) return;
  if (write(STDERR_FILENO, "\n", 1) < 0) return;
}

// An assertion or an abort in a reader: name the input, then die as before.
void on_abort(int signal_number) {
  name_current_input();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

bool verbose_switch(const char *argument) {
  return std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--verbose") == 0;
}

// The files to replay, or false with a line on standard error when an
// argument names nothing readable.
bool collect_inputs(int argc, char **argv, std::vector<fs::path> *inputs) {
  for (int i = 1; i < argc; i++) {
    if (verbose_switch(argv[i])) continue;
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
  bool verbose = false;
  for (int i = 1; i < argc; i++) verbose = verbose || verbose_switch(argv[i]);
  // The sanitizers' own report names the fault; this names the input.
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(name_current_input);
#endif
  std::signal(SIGABRT, on_abort);
  std::vector<fs::path> inputs;
  if (!collect_inputs(argc, argv, &inputs)) return 2;
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: %s [-v] file-or-folder...: no inputs to replay\n", argv[0]);
    return 2;
  }
  for (const fs::path &input : inputs) {
    std::ifstream file(input, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.eof() && file.fail()) {
      std::fprintf(stderr, "cannot read %s\n", input.c_str());
      return 2;
    }
    if (verbose) std::fprintf(stderr, "%s\n", input.c_str());
    std::snprintf(current_input, sizeof current_input, "%s", input.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
  }
  current_input[0] = '\0';
  std::printf("%zu inputs replayed\n", inputs.size());
  marblo_fuzz::remove_scratch();
  return 0;
}
