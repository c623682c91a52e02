// Object loader: runs one object's load procedure at once or on a worker
// thread of its own, handing out a placeholder object until the real one is
// ready. Bitmaps, fonts and animations each own one. Builds on Allegro's
// threads.
#pragma once

#include <allegro5/allegro.h>

// Makes the object from data and frees data; called with null it returns the
// placeholder object.
using Q7F_OBJECT_LOAD_PROC = void *(*)(void *data);
using Q7F_OBJECT_DESTROY_PROC = void (*)(void *object);

struct Q7F_OBJECT_LOADER {
  ALLEGRO_THREAD *thread;
  Q7F_OBJECT_LOAD_PROC load_proc;
  Q7F_OBJECT_DESTROY_PROC destroy_proc;
  void *data;
  void *object;
  void *placeholder;
  // Written by the worker after object (release), read by the owner (acquire).
  bool ready;
};

Q7F_OBJECT_LOADER *q7f_create_object_loader();
// Waits for a running load, destroys an untaken object when it can, frees.
void q7f_destroy_object_loader(Q7F_OBJECT_LOADER *loader);
// Waits for a running load and returns the loader to idle.
void q7f_stop_object_loader(Q7F_OBJECT_LOADER *loader);
// Returns the object (direct) or the placeholder (threaded).
void *q7f_load_object(Q7F_OBJECT_LOADER *loader, Q7F_OBJECT_LOAD_PROC load_proc,
                      Q7F_OBJECT_DESTROY_PROC destroy_proc, void *data, bool threaded);
// A worker exists: running, or finished and not yet fetched.
bool q7f_object_loading(Q7F_OBJECT_LOADER *loader);
bool q7f_object_ready(Q7F_OBJECT_LOADER *loader);
// Hands the finished object to the caller; the loader forgets it.
void *q7f_fetch_object(Q7F_OBJECT_LOADER *loader);
