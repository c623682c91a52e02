// Object loader: runs one object's load procedure at once or on a worker
// thread of its own, handing out a placeholder object until the real one is
// ready. Only the owner's thread and the worker touch a loader: the worker
// writes the object and then, with a release store, the ready flag; the owner
// reads the object only after joining the worker. Builds on Allegro threads.
#include "q7f/graphics/object_loader.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

void set_ready(Q7F_OBJECT_LOADER *loader, bool value) {
  std::atomic_ref<bool>(loader->ready).store(value, std::memory_order_release);
}

bool is_ready(Q7F_OBJECT_LOADER *loader) {
  return std::atomic_ref<bool>(loader->ready).load(std::memory_order_acquire);
}

void *load_thread_proc(ALLEGRO_THREAD *, void *arg) {
  auto *loader = static_cast<Q7F_OBJECT_LOADER *>(arg);
  loader->object = loader->load_proc ? loader->load_proc(loader->data) : nullptr;
  set_ready(loader, true);
  return nullptr;
}

// al_destroy_thread joins the worker before it frees it.
void join(Q7F_OBJECT_LOADER *loader) {
  if (!loader->thread) return;
  al_destroy_thread(loader->thread);
  loader->thread = nullptr;
}

// An object nobody took is destroyed when the loader knows how.
void discard_object(Q7F_OBJECT_LOADER *loader) {
  if (loader->object && loader->destroy_proc) {
    loader->destroy_proc(loader->object);
    loader->object = nullptr;
  }
}

}  // namespace

Q7F_OBJECT_LOADER *q7f_create_object_loader() {
  return new (std::nothrow) Q7F_OBJECT_LOADER{};
}

void q7f_destroy_object_loader(Q7F_OBJECT_LOADER *loader) {
  if (!loader) return;
  join(loader);
  discard_object(loader);
  delete loader;
}

void q7f_stop_object_loader(Q7F_OBJECT_LOADER *loader) {
  if (!loader) return;
  join(loader);
  discard_object(loader);
  loader->object = nullptr;
  set_ready(loader, false);
}

void *q7f_load_object(Q7F_OBJECT_LOADER *loader, Q7F_OBJECT_LOAD_PROC load_proc,
                      Q7F_OBJECT_DESTROY_PROC destroy_proc, void *data, bool threaded) {
  if (!loader) return nullptr;
  join(loader);
  discard_object(loader);
  set_ready(loader, false);
  loader->load_proc = load_proc;
  loader->destroy_proc = destroy_proc;
  loader->data = data;
  loader->object = nullptr;
  if (threaded) {
    loader->placeholder = load_proc ? load_proc(nullptr) : nullptr;
    loader->thread = al_create_thread(load_thread_proc, loader);
    if (loader->thread) {
      al_start_thread(loader->thread);
      return loader->placeholder;
    }
  }
  void *object = load_proc ? load_proc(data) : nullptr;
  loader->object = object;
  loader->placeholder = object;
  set_ready(loader, true);
  return object;
}

bool q7f_object_loading(Q7F_OBJECT_LOADER *loader) { return loader && loader->thread; }

bool q7f_object_ready(Q7F_OBJECT_LOADER *loader) { return loader && is_ready(loader); }

void *q7f_fetch_object(Q7F_OBJECT_LOADER *loader) {
  if (!loader) return nullptr;
  join(loader);
  if (loader->placeholder && loader->placeholder != loader->object && loader->destroy_proc) {
    loader->destroy_proc(loader->placeholder);
    // Forgotten, or a second fetch would destroy it again.
    loader->placeholder = nullptr;
  }
  void *object = loader->object;
  loader->object = nullptr;
  set_ready(loader, false);
  return object;
}
