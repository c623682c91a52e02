// The music generator's synthesized instruments: each a 16-bit sample whose
// pitched part sounds MIDI note 60 at the rate that a module's C-4 plays it,
// with its loop and volume envelope. Depends on synth and xm.
#pragma once

#include "xm.h"

namespace instruments {

xm::Instrument pad(int attack_ticks);
xm::Instrument electric_piano();
xm::Instrument bass(bool punchy);
xm::Instrument pluck();
xm::Instrument lead();
xm::Instrument kick();
xm::Instrument snare();
xm::Instrument hat();

}  // namespace instruments
