// Resource manager: remembers how every display-bound object was made and the
// slot that holds it, so that the objects can be destroyed and made again into
// the same slots when the display is lost. One process-wide mutex is held
// across every handler call, so a worker thread's load and the main thread's
// unloads and reloads never interleave. Builds on Allegro's files, paths and
// mutexes and on the debug log.
#include "q7f/graphics/resource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "q7f/core/debug.h"
#include "q7f/internal/resource.h"
#include "q7f/core/raii.h"

ALLEGRO_MUTEX *_q7f_resource_mutex = nullptr;
Q7F_RESOURCE **_q7f_resource = nullptr;
int _q7f_resources = 0;
int _q7f_max_resources = 0;

namespace {

// Keeps the table out of reach for the whole of a public call.
struct Guard : Q7fMutexLock {
  Guard() : Q7fMutexLock(_q7f_resource_mutex) {}
};

void free_entry(Q7F_RESOURCE *entry) {
  if (!entry) return;
  std::free(entry->path);
  delete entry;
}

// Appends an entry; a full table or no memory leaves the object unmanaged.
bool register_entry(void **slot, Q7F_RESOURCE_HANDLER_PROC proc, const char *path, int option,
                    int flags, int offset, const ALLEGRO_FILE_INTERFACE *file_interface) {
  if (!_q7f_resource || _q7f_resources >= _q7f_max_resources) return false;
  auto *entry = new (std::nothrow) Q7F_RESOURCE{};
  char *copy = strdup(path ? path : "");
  if (!entry || !copy) {
    delete entry;
    std::free(copy);
    return false;
  }
  *entry = {proc, copy, offset, option, flags, file_interface, slot};
  _q7f_resource[_q7f_resources++] = entry;
  return true;
}

// The first entry whose slot holds object; -1 when none does.
int find_entry(void *object) {
  if (!object) return -1;
  for (int i = 0; i < _q7f_resources; i++) {
    if (*_q7f_resource[i]->slot == object) return i;
  }
  return -1;
}

// The entry that owns slot, whatever the slot holds now; -1 when none does.
int find_slot(void **slot) {
  if (!slot) return -1;
  for (int i = 0; i < _q7f_resources; i++) {
    if (_q7f_resource[i]->slot == slot) return i;
  }
  return -1;
}

// Destroys the entry's object when its slot holds one, then forgets the entry.
void remove_entry(int index) {
  Q7F_RESOURCE *entry = _q7f_resource[index];
  if (*entry->slot) entry->proc(entry->slot, nullptr, nullptr, 0, 0, 0, true);
  *entry->slot = nullptr;
  free_entry(entry);
  std::memmove(&_q7f_resource[index], &_q7f_resource[index + 1],
               sizeof(Q7F_RESOURCE *) * static_cast<size_t>(_q7f_resources - index - 1));
  _q7f_resources--;
}

// Runs the entry's handler into slot with its own file interface in force.
bool remake(const Q7F_RESOURCE *entry, void **slot) {
  const ALLEGRO_FILE_INTERFACE *previous = al_get_new_file_interface();
  al_set_new_file_interface(entry->file_interface);
  bool ok = entry->proc(slot, nullptr, entry->path, entry->option, entry->flags, entry->offset, false);
  al_set_new_file_interface(previous);
  return ok && *slot;
}

bool ready() { return _q7f_resource_mutex != nullptr; }

}  // namespace

bool _q7f_initialize_resource_manager(int max) {
  if (ready()) return true;
  if (max < 0) return false;
  auto **table = new (std::nothrow) Q7F_RESOURCE *[max > 0 ? max : 1]();
  ALLEGRO_MUTEX *mutex = al_create_mutex();
  if (!table || !mutex) {
    delete[] table;
    if (mutex) al_destroy_mutex(mutex);
    return false;
  }
  _q7f_resource = table;
  _q7f_resource_mutex = mutex;
  _q7f_resources = 0;
  _q7f_max_resources = max;
  return true;
}

// Entries left at shut-down belong to owners that never released their
// objects; only the records are freed, since their objects died with Allegro.
void _q7f_uninitialize_resource_manager() {
  if (!ready()) return;
  for (int i = 0; i < _q7f_resources; i++) free_entry(_q7f_resource[i]);
  delete[] _q7f_resource;
  al_destroy_mutex(_q7f_resource_mutex);
  _q7f_resource = nullptr;
  _q7f_resource_mutex = nullptr;
  _q7f_resources = 0;
  _q7f_max_resources = 0;
}

void *q7f_load_resource(void **slot, Q7F_RESOURCE_HANDLER_PROC proc, const char *path, int option,
                        int flags, int offset) {
  if (!ready() || !proc) return nullptr;
  Guard guard;
  void *temporary = nullptr;
  void **target = slot ? slot : &temporary;
  *target = nullptr;
  if (!proc(target, nullptr, path, option, flags, offset, false) || !*target) {
    *target = nullptr;
    return nullptr;
  }
  if (slot) register_entry(slot, proc, path, option, flags, offset, al_get_new_file_interface());
  return *target;
}

void *q7f_load_resource_f(void **slot, Q7F_RESOURCE_HANDLER_PROC proc, ALLEGRO_FILE *fp,
                          const char *path, int option, int flags) {
  if (!ready() || !proc || !fp) return nullptr;
  Guard guard;
  void *temporary = nullptr;
  void **target = slot ? slot : &temporary;
  *target = nullptr;
  int position = static_cast<int>(al_ftell(fp));
  if (position < 0) return nullptr;
  if (!proc(target, fp, path, option, flags, position, false) || !*target) {
    *target = nullptr;
    return nullptr;
  }
  if (slot) register_entry(slot, proc, path, option, flags, position, al_get_new_file_interface());
  return *target;
}

bool _q7f_register_resource(void **slot, Q7F_RESOURCE_HANDLER_PROC proc, const char *path,
                            int option, int flags, int offset) {
  if (!ready() || !slot || !*slot || !proc) return false;
  Guard guard;
  return register_entry(slot, proc, path, option, flags, offset, al_get_new_file_interface());
}

bool q7f_destroy_resource(void *object) {
  if (!ready()) return false;
  Guard guard;
  int index = find_entry(object);
  if (index < 0) return false;
  remove_entry(index);
  return true;
}

bool q7f_release_resource_slot(void **slot) {
  if (!ready()) return false;
  Guard guard;
  int index = find_slot(slot);
  if (index < 0) return false;
  remove_entry(index);
  return true;
}

void q7f_unload_resources() {
  if (!ready()) return;
  Guard guard;
  for (int i = 0; i < _q7f_resources; i++) {
    Q7F_RESOURCE *entry = _q7f_resource[i];
    if (!*entry->slot) continue;
    entry->proc(entry->slot, nullptr, nullptr, 0, 0, 0, true);
    *entry->slot = nullptr;
  }
}

void q7f_reload_resources() {
  if (!ready()) return;
  Guard guard;
  for (int i = 0; i < _q7f_resources; i++) {
    Q7F_RESOURCE *entry = _q7f_resource[i];
    // A slot that still holds its object was never unloaded: remaking it
    // would leak the old one.
    if (*entry->slot) continue;
    if (!remake(entry, entry->slot)) *entry->slot = nullptr;
  }
}

void *q7f_clone_resource(void **slot, void *object) {
  if (!ready() || !slot) return nullptr;
  Guard guard;
  int index = find_entry(object);
  if (index < 0) return nullptr;
  const Q7F_RESOURCE *source = _q7f_resource[index];
  *slot = nullptr;
  if (!remake(source, slot)) {
    *slot = nullptr;
    return nullptr;
  }
  // The clone is made again the way its original is, file interface included.
  register_entry(slot, source->proc, source->path, source->option, source->flags, source->offset,
                 source->file_interface);
  return *slot;
}

void q7f_show_resources() {
  if (!ready()) return;
  Guard guard;
  q7f_debug_message("Total resources: %d\n", _q7f_resources);
  for (int i = 0; i < _q7f_resources; i++) {
    q7f_debug_message("Resource %d: %s (%lu)\n", i, _q7f_resource[i]->path,
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(*_q7f_resource[i]->slot)));
  }
}
