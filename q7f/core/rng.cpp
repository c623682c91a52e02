// Random numbers: a linear congruential generator over a caller-owned state.
#include "q7f/core/rng.h"

namespace {

constexpr uint32_t MULTIPLIER = 214013u;
constexpr uint32_t INCREMENT = 2531011u;
constexpr double STEP_RANGE = 65536.0;

// Unsigned arithmetic wraps modulo 2^32 by itself.
int step(uint32_t *state) {
  *state = *state * MULTIPLIER + INCREMENT;
  return static_cast<int>(*state >> 16);
}

}  // namespace

void q7f_srand(uint32_t *state, uint32_t seed) { *state = seed; }

int q7f_rand(uint32_t *state) { return step(state); }

int q7f_random(uint32_t *state, int n) {
  // No number lies below a bound of 0 or less; 0 stands for none.
  if (n <= 0) return 0;
  return step(state) % n;
}

double q7f_drand(uint32_t *state) {
  double r;
  // Three 16-bit outputs always give less than 1; the loop is only a guard.
  do {
    double h1 = step(state), h2 = step(state), h3 = step(state);
    r = ((h1 / STEP_RANGE + h2) / STEP_RANGE + h3) / STEP_RANGE;
  } while (r >= 1.0);
  return r;
}

double q7f_drandom(uint32_t *state, double x) { return q7f_drand(state) * x; }
