// Animations: the framework extra that the game does not use.
#include "q7f/animation.h"

bool _q7f_initialize_animations() { return true; }
void _q7f_uninitialize_animations() {}
