// Controller bindings in a configuration file: one section per controller,
// "Device Name" and the keys of every binding. A controller saved with the
// name of its joystick finds that joystick again at another index, and two
// controllers saved with the same name go to two joysticks of that name.
// Builds on Allegro's configuration files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "q7f/input/controller.h"
#include "q7f/internal/controller.h"
#include "q7f/core/state.h"

// ---------------------------------------------------------------- module state

namespace {

// Joysticks already given to a loaded controller.
bool matched[Q7F_MAX_JOYSTICKS];

constexpr int KEY_SIZE = 64;
constexpr int VALUE_SIZE = 64;

// The integer keys of a binding, in the order they are written.
struct IntKey {
  const char *format;
  int32_t Q7F_CONTROLLER_BINDING::*field;
};
constexpr IntKey INT_KEYS[] = {
    {"Binding %d Type", &Q7F_CONTROLLER_BINDING::type},         {"Binding %d SubType", &Q7F_CONTROLLER_BINDING::sub_type},
    {"Binding %d Joystick", &Q7F_CONTROLLER_BINDING::joystick}, {"Binding %d Button", &Q7F_CONTROLLER_BINDING::button},
    {"Binding %d Stick", &Q7F_CONTROLLER_BINDING::stick},       {"Binding %d Axis", &Q7F_CONTROLLER_BINDING::axis},
    {"Binding %d Flags", &Q7F_CONTROLLER_BINDING::flags},
};

// The calibration keys, kept only for axis bindings.
struct FloatKey {
  const char *format;
  float Q7F_CONTROLLER_BINDING::*field;
};
constexpr FloatKey FLOAT_KEYS[] = {
    {"Binding %d Min", &Q7F_CONTROLLER_BINDING::min},
    {"Binding %d Mid", &Q7F_CONTROLLER_BINDING::mid},
    {"Binding %d Max", &Q7F_CONTROLLER_BINDING::max},
};

const char *key_name(char *buffer, const char *format, int k) {
  std::snprintf(buffer, KEY_SIZE, format, k);
  return buffer;
}

// Reads one binding; false at the first missing key.
bool read_binding(ALLEGRO_CONFIG *config, const char *section, int k, Q7F_CONTROLLER_BINDING *b) {
  char key[KEY_SIZE];
  for (const IntKey &entry : INT_KEYS) {
    const char *value = al_get_config_value(config, section, key_name(key, entry.format, k));
    if (!value) return false;
    b->*entry.field = std::atoi(value);
  }
  if (b->type != Q7F_CONTROLLER_JOYSTICK_AXIS) return true;
  for (const FloatKey &entry : FLOAT_KEYS) {
    const char *value = al_get_config_value(config, section, key_name(key, entry.format, k));
    if (!value) return false;
    b->*entry.field = static_cast<float>(std::atof(value));
  }
  return true;
}

void write_binding(ALLEGRO_CONFIG *config, const char *section, int k, const Q7F_CONTROLLER_BINDING &b) {
  char key[KEY_SIZE], value[VALUE_SIZE];
  for (const IntKey &entry : INT_KEYS) {
    std::snprintf(value, sizeof value, "%d", b.*entry.field);
    al_set_config_value(config, section, key_name(key, entry.format, k), value);
  }
  if (b.type != Q7F_CONTROLLER_JOYSTICK_AXIS) return;
  for (const FloatKey &entry : FLOAT_KEYS) {
    std::snprintf(value, sizeof value, "%f", static_cast<double>(b.*entry.field));
    al_set_config_value(config, section, key_name(key, entry.format, k), value);
  }
}

// The first joystick of that name that no loaded controller has; -1 if none.
int unclaimed_joystick_named(const char *name) {
  const Q7F_CONTROLLER_JOYSTICKS *joysticks = _q7f_controller_joysticks();
  for (int j = 0; j < Q7F_MAX_JOYSTICKS; j++) {
    const char *candidate = joysticks->name(j);
    if (candidate && !matched[j] && std::strcmp(candidate, name) == 0) return j;
  }
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- public functions

void _q7f_forget_controller_joystick_claims() {
  for (bool &claimed : matched) claimed = false;
}

bool q7f_write_controller_config(ALLEGRO_CONFIG *config, const char *section, Q7F_CONTROLLER *controller) {
  if (!config || !section || !controller) return false;
  al_set_config_value(config, section, "Device Name", controller->device_name ? controller->device_name : "");
  for (int k = 0; k < controller->bindings; k++) write_binding(config, section, k, controller->binding[k]);
  return true;
}

bool q7f_read_controller_config(ALLEGRO_CONFIG *config, const char *section, Q7F_CONTROLLER *controller) {
  if (!config || !section || !controller) return false;
  const char *device_name = al_get_config_value(config, section, "Device Name");
  std::free(controller->device_name);
  controller->device_name = device_name && *device_name ? strdup(device_name) : nullptr;
  for (int k = 0; k < controller->bindings; k++) {
    if (!read_binding(config, section, k, &controller->binding[k])) return false;
  }
  if (!controller->device_name) return true;
  int j = unclaimed_joystick_named(controller->device_name);
  if (j < 0) return true;
  matched[j] = true;
  for (int k = 0; k < controller->bindings; k++) controller->binding[k].joystick = j;
  return true;
}
