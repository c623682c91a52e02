// The command line before start-up: help and version stop the game before it
// starts, known switches and their values pass quietly, and each unknown
// "--" switch gets one line with the help hint while the game still starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/app/command_line.h"

namespace {

// Text written to a stream opened in memory.
class Capture {
 public:
  // buffer_ and size_ are declared before stream_, so their starting values are in place before
  // open_memstream begins writing to them; the stream grows buffer_ on its own and updates both
  // fields whenever it flushes or closes.
  Capture() : stream_(open_memstream(&buffer_, &size_)) {}
  // The stream is closed before the buffer is freed, because closing flushes and can still write
  // into buffer_.
  ~Capture() {
    if (stream_) std::fclose(stream_);
    std::free(buffer_);
  }
  // A copy would share buffer_ and free it a second time, and the stream would keep updating the
  // original's fields, not the copy's.
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;
  std::FILE *stream() { return stream_; }
  // Flushing brings buffer_ and size_ up to date with everything printed so far; the text is
  // copied out so it stays usable after the Capture is gone.
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char *buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE *stream_;
};

struct Outcome {
  bool start;
  std::string out, errors;
};

// arguments is taken by value, so data() gives writable strings that live until the call returns;
// the program name goes in front as argv[0], the same way the shell would pass it.
Outcome check(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "marblo");
  std::vector<char *> argv;
  // These pointers stay valid only because arguments is not resized after this loop.
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  Capture out, errors;
  // The count leaves out the null terminator, so {"--help"} passes 2 with argv[2] null.
  bool start = mrb_check_command_line(static_cast<int>(arguments.size()), argv.data(), out.stream(), errors.stream());
  return {start, out.text(), errors.text()};
}

// Counts newline characters only, so a final line without one is not counted.
size_t count_lines(const std::string &text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(CommandLine, HelpAndVersionAnswerAndStopTheGame) {
  struct Case {
    std::vector<std::string> arguments;
    const char *expected;
  };
  const Case cases[] = {
      {{"--help"}, "--record_demo FILE"},
      {{"--mobile", "--help"}, "F11 or Alt+Enter"},
      {{"--version"}, "Marblo "},
      {{"--version", "--help"}, "Marblo "},
      {{"--bogus", "--help"}, "--reset-steam-stats"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.front());
    Outcome outcome = check(c.arguments);
    EXPECT_FALSE(outcome.start);
    EXPECT_NE(outcome.out.find(c.expected), std::string::npos) << outcome.out;
  }
  // Version prints exactly one line, the name and mrb_version, and nothing else.
  EXPECT_EQ(check({"--version"}).out, std::string("Marblo ") + mrb_version + "\n");
  std::string help = check({"--help"}).out;
  for (const char *name : {"--mobile", "--play_demo", "--capture_demo", "--help", "--version"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  // The help lists the user switches, but --capture_sound_into is left out of it.
  EXPECT_EQ(help.find("--capture_sound_into"), std::string::npos) << "only a capture gives it";
}

TEST(CommandLine, KnownSwitchesAndOtherArgumentsStartTheGameQuietly) {
  const std::vector<std::string> cases[] = {
      {},
      {"--mobile"},
      {"--record_demo", "run.dem", "--reset-steam-stats"},
      // A demo file's name is never taken for a switch, not even "--help".
      {"--play_demo", "--help"},
      {"--capture_demo", "--odd-name.dem"},
      {"--capture_demo", "run.dem", "--capture_sound_into", "/tmp/avc_x"},
      {"--record_demo"},
      {"stray", "-x", "--"},
  };
  for (const std::vector<std::string> &arguments : cases) {
    // The empty case has no first argument to name the trace by.
    SCOPED_TRACE(arguments.empty() ? "none" : arguments.front());
    Outcome outcome = check(arguments);
    EXPECT_TRUE(outcome.start);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.errors, "");
  }
}

// "--mobile" is known and passes; "--Mobile" differs only in case and is still reported, so names
// must match exactly, giving two lines here.
TEST(CommandLine, EachUnknownSwitchGetsOneLineWithTheHelpHint) {
  Outcome outcome = check({"--fulscreen", "--mobile", "--Mobile"});
  EXPECT_TRUE(outcome.start);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(count_lines(outcome.errors), 2u) << outcome.errors;
  EXPECT_NE(outcome.errors.find("\"--fulscreen\""), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("\"--Mobile\""), std::string::npos) << outcome.errors;
  EXPECT_NE(outcome.errors.find("marblo --help"), std::string::npos) << outcome.errors;
}

}  // namespace
