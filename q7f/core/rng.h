// Random numbers from small generator states that their users own, so that a
// stored seed replays the same sequence: a linear congruential generator
// (multiplier 214013, increment 2531011, modulus 2^32) giving the upper 16
// bits of its state.
#pragma once

#include <cstdint>

void q7f_srand(uint32_t *state, uint32_t seed);
// 0 to 65535.
int q7f_rand(uint32_t *state);
// 0 to n - 1, for n > 0.
int q7f_random(uint32_t *state, int n);
// [0, 1) from three steps.
double q7f_drand(uint32_t *state);
double q7f_drandom(uint32_t *state, double x);
