// Resource manager: remembers how every display-bound object was made (which
// handler, which file, where in it, with which arguments) and the slot that
// holds it, so that the objects can be destroyed and made again into the same
// slots when the display is lost. Builds on Allegro's files, paths and mutexes
// and on the debug log.
#pragma once

#include <allegro5/allegro.h>

// Makes the object into *slot from the open stream fp, else from path at
// offset (when offset is not 0), else from the whole file path; returns
// whether the slot holds an object. With destroy set it destroys the object
// in the slot instead, and the other arguments are null or 0.
using Q7F_RESOURCE_HANDLER_PROC = bool (*)(void **slot, ALLEGRO_FILE *fp, const char *path,
                                           int option, int flags, int offset, bool destroy);

// One registered object: how it was made and where it lives.
struct Q7F_RESOURCE {
  Q7F_RESOURCE_HANDLER_PROC proc;
  char *path;
  int offset;
  int option;
  int flags;
  const ALLEGRO_FILE_INTERFACE *file_interface;
  void **slot;
};

extern ALLEGRO_MUTEX *_q7f_resource_mutex;
extern Q7F_RESOURCE **_q7f_resource;
extern int _q7f_resources;
extern int _q7f_max_resources;

// Makes room for max entries and the mutex; true at once when already done.
bool _q7f_initialize_resource_manager(int max);
// Frees the table, any entries still in it, and the mutex.
void _q7f_uninitialize_resource_manager();

// Makes an object with proc and, when slot is given, registers it.
void *q7f_load_resource(void **slot, Q7F_RESOURCE_HANDLER_PROC proc, const char *path, int option,
                        int flags, int offset);
// Makes an object from the stream's current position; a reload opens path
// (the file fp reads) and seeks back to that position.
void *q7f_load_resource_f(void **slot, Q7F_RESOURCE_HANDLER_PROC proc, ALLEGRO_FILE *fp,
                          const char *path, int option, int flags);
// Destroys a registered object and forgets it; false when it is not known.
bool q7f_destroy_resource(void *object);
// Forgets the entry that owns slot and destroys what the slot holds, if
// anything: an owner that goes away while its objects are unloaded must still
// take its slot out of the table. False when no entry owns the slot.
bool q7f_release_resource_slot(void **slot);
// Destroys every registered object and empties its slot; entries stay.
void q7f_unload_resources();
// Makes every registered object again into its slot.
void q7f_reload_resources();
// Makes an independent copy of a registered object into slot.
void *q7f_clone_resource(void **slot, void *object);
// Lists the entries through the debug log.
void q7f_show_resources();

