// Running helper programs (ffprobe, initdb, pg_ctl) from tests.
#pragma once

#include <string>
#include <vector>

namespace q7f_test {

// Runs a program with an argument vector and waits; its exit status, or -1.
// Standard output goes to `output` when one is named; the rest is dropped.
int run_program(const std::vector<std::string> &argv, const std::string &output = "");

}  // namespace q7f_test
