// Resource manager: remembers how every display-bound object was loaded so
// that it can be unloaded and made again when the display is lost.
#pragma once

bool _q7f_initialize_resource_manager(int max);
void _q7f_uninitialize_resource_manager();
void q7f_unload_resources();
void q7f_reload_resources();
