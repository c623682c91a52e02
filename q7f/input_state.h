// A copy of the per-tick input state (every key's flags, the mouse, the touch
// slots with the slot the mouse drives, and where the menu GUI last saw the
// pointer), for a program that runs the same stretch of play more than once
// and must start each run from the same input. Typed characters are not part
// of it: q7f_clear_chars empties their queue.
#pragma once

struct Q7F_INPUT_STATE;

// Null when memory runs out. Devices not installed are left out and are left
// alone by the restore.
Q7F_INPUT_STATE *q7f_save_input_state();
// Puts the saved state back; null does nothing.
void q7f_restore_input_state(const Q7F_INPUT_STATE *state);
void q7f_destroy_input_state(Q7F_INPUT_STATE *state);
