// The game's side of the online leaderboard. The score encoding it uses for
// stored and submitted scores lives in score_encoding.h.
#pragma once

#include "src/score_encoding.h"
