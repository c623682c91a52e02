// Animations: the framework extra that the game does not use.
#pragma once

bool _q7f_initialize_animations();
void _q7f_uninitialize_animations();
