// A test process that dies of a fault prints its call stack first, so that a
// crash seen once on a build machine can be followed from the test log alone:
// each frame reads "program(+offset)", which addr2line turns into a line of
// the same build. Sanitizer builds print their own, richer reports and keep
// their own handlers.
#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr int MAX_FRAMES = 64;

// Only calls that are safe in a signal handler once backtrace's library is
// loaded; the handler then lets the default action end the process, so the
// test still fails with the signal it died of.
void print_stack(int signal_number) {
  static const char header[] = "\n*** fatal signal in a test process; call stack:\n";
  ssize_t written = write(STDERR_FILENO, header, sizeof header - 1);
  (void)written;
  void *frames[MAX_FRAMES];
  backtrace_symbols_fd(frames, backtrace(frames, MAX_FRAMES), STDERR_FILENO);
  std::raise(signal_number);
}

bool install_handlers() {
  if (SANITIZED) return false;
  // The first backtrace loads the unwinder, which must not happen inside the
  // handler.
  void *frames[1];
  backtrace(frames, 1);
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction action = {};
    action.sa_handler = print_stack;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
  return true;
}

const bool handlers_installed = install_handlers();

}  // namespace
