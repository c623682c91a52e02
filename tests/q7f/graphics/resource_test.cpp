// Tests of the resource manager: registration, unload and reload into the
// same slots, reloads from stream offsets, clones and a full table.
#include "q7f/graphics/resource.h"

#include <string>
#include <vector>

#include "q7f/graphics/bitmap.h"
#include "q7f/core/debug.h"
#include "support/framework.h"
#include "support/images.h"

namespace {

// What a counting handler was asked to do.
struct Call {
  // The path the handler was given, or empty when it was null.
  std::string path;
  // The stream offset the manager passed; the handler stores it as the object's value.
  int offset;
  // True when the manager gave an open stream rather than only a path.
  bool from_stream;
};
// Every load request the handler saw, in order; destroy requests are not recorded.
std::vector<Call> calls;
// Ints made by counting_handler minus those it deleted; TearDown expects 0, so a test that frees
// an object itself decrements it.
int live_objects = 0;

// Makes an int holding the offset, or fails for a path named "missing".
bool counting_handler(void **slot, ALLEGRO_FILE *fp, const char *path, int, int, int offset, bool destroy) {
  // Destroy request: frees the int in the slot and returns before recording, so calls only lists
  // loads.
  if (destroy) {
    delete static_cast<int *>(*slot);
    live_objects--;
    return true;
  }
  calls.push_back({path ? path : "", offset, fp != nullptr});
  // Fails without touching the slot; the failed-load test shows the manager still leaves the slot
  // null.
  if (path && std::string(path) == "missing") return false;
  *slot = new int(offset);
  live_objects++;
  return true;
}

class ResourceManager : public q7f_test::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    calls.clear();
    live_objects = 0;
    // Other resources may already be registered by the framework, so counts and entry indices are
    // taken relative to this snapshot.
    base_ = _q7f_resources;
  }
  void TearDown() override {
    // Destroys whatever is still registered in the fixture's slots, so each test only has to free
    // objects it kept outside them.
    for (void *&slot : slots_) {
      if (slot) q7f_destroy_resource(slot);
    }
    EXPECT_EQ(live_objects, 0);
    FrameworkTest::TearDown();
  }
  int registered() const { return _q7f_resources - base_; }

  int base_ = 0;
  // Eight slots for the tests to register into; zeroed so TearDown skips unused ones.
  void *slots_[8] = {};
};

TEST_F(ResourceManager, LoadWithoutSlotReturnsTheObjectUnregistered) {
  // A null slot means the object is returned but never entered in the table, so destroy_resource
  // does not know it.
  void *object = q7f_load_resource(nullptr, counting_handler, "a", 0, 0, 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(registered(), 0);
  EXPECT_FALSE(q7f_destroy_resource(object));
  delete static_cast<int *>(object);
  live_objects--;
}

TEST_F(ResourceManager, FailedLoadLeavesTheSlotEmptyAndRegistersNothing) {
  // A non-null value in the slot shows that the failed load clears it rather than leaving it as it
  // was.
  slots_[0] = reinterpret_cast<void *>(1);
  EXPECT_EQ(q7f_load_resource(&slots_[0], counting_handler, "missing", 0, 0, 0), nullptr);
  EXPECT_EQ(slots_[0], nullptr);
  EXPECT_EQ(registered(), 0);
}

TEST_F(ResourceManager, ReloadOpensThePathAtTheStreamPosition) {
  struct Case {
    int position;
  };
  // Position 0 and a position inside the 2000-byte file, to show the reload gets the offset and
  // not just the start.
  constexpr Case cases[] = {{0}, {1234}};
  q7f_test::TempDir dir;
  std::string path = dir.file("data.bin");
  ASSERT_TRUE(q7f_test::write_file(path, std::string(2000, 'x')));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    calls.clear();
    ALLEGRO_FILE *fp = al_fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    al_fseek(fp, c.position, ALLEGRO_SEEK_SET);
    ASSERT_NE(q7f_load_resource_f(&slots_[0], counting_handler, fp, path.c_str(), 0, 0), nullptr);
    al_fclose(fp);
    // Unload calls the handler with destroy set and nulls the slot, but keeps the entry for the
    // reload.
    q7f_unload_resources();
    EXPECT_EQ(slots_[0], nullptr);
    q7f_reload_resources();
    ASSERT_NE(slots_[0], nullptr);
    // The first call read the stream; the reload had only the path.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].from_stream);
    EXPECT_FALSE(calls[1].from_stream);
    EXPECT_EQ(calls[1].path, path);
    // The reload opened the registered path and passed the position the stream had at load time,
    // e.g. 1234.
    EXPECT_EQ(calls[1].offset, c.position);
    EXPECT_TRUE(q7f_destroy_resource(slots_[0]));
    EXPECT_EQ(slots_[0], nullptr);
  }
}

TEST_F(ResourceManager, UnloadEmptiesEverySlotAndReloadRefillsThem) {
  for (int i = 0; i < 3; i++) q7f_load_resource(&slots_[i], counting_handler, "a", 0, 0, 0);
  q7f_unload_resources();
  for (int i = 0; i < 3; i++) EXPECT_EQ(slots_[i], nullptr);
  // Unload keeps all three entries, so the reload has something to refill.
  EXPECT_EQ(registered(), 3);
  q7f_reload_resources();
  for (int i = 0; i < 3; i++) EXPECT_NE(slots_[i], nullptr);
  EXPECT_EQ(live_objects, 3);
}

TEST_F(ResourceManager, DestroyRemovesOneEntryAndKeepsTheOrderOfTheRest) {
  const char *names[] = {"first", "second", "third"};
  for (int i = 0; i < 3; i++) q7f_load_resource(&slots_[i], counting_handler, names[i], 0, 0, 0);
  // Destroying the middle entry shifts the later ones down: "third" moves from base_ + 2 to base_
  // + 1.
  EXPECT_TRUE(q7f_destroy_resource(slots_[1]));
  EXPECT_EQ(slots_[1], nullptr);
  ASSERT_EQ(registered(), 2);
  EXPECT_STREQ(_q7f_resource[base_]->path, "first");
  EXPECT_STREQ(_q7f_resource[base_ + 1]->path, "third");
  // Null and a pointer the table never held both return false and change nothing.
  EXPECT_FALSE(q7f_destroy_resource(nullptr));
  int stranger = 0;
  EXPECT_FALSE(q7f_destroy_resource(&stranger));
}

TEST_F(ResourceManager, ReleasingASlotForgetsItsEntryWhetherFullOrUnloaded) {
  struct Case {
    const char *name;
    bool unload_first;
  };
  constexpr Case cases[] = {{"holding its object", false}, {"emptied by an unload", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 2; i++) q7f_load_resource(&slots_[i], counting_handler, "a", 0, 0, 0);
    if (c.unload_first) q7f_unload_resources();
    // Releasing frees the slot's object if any and drops its entry; the remaining entry moves down
    // to base_.
    EXPECT_TRUE(q7f_release_resource_slot(&slots_[0]));
    EXPECT_EQ(slots_[0], nullptr);
    ASSERT_EQ(registered(), 1);
    EXPECT_EQ(_q7f_resource[base_]->slot, &slots_[1]);
    // The entry is already gone, so a second release finds nothing.
    EXPECT_FALSE(q7f_release_resource_slot(&slots_[0]));
    // A reload refills only the slot still owned.
    q7f_reload_resources();
    EXPECT_EQ(slots_[0], nullptr);
    EXPECT_TRUE(q7f_release_resource_slot(&slots_[1]));
    // After both releases live_objects is back to 0, so the release freed the object the reload
    // made.
    EXPECT_EQ(registered(), 0);
    EXPECT_EQ(live_objects, 0);
  }
  EXPECT_FALSE(q7f_release_resource_slot(nullptr));
}

TEST_F(ResourceManager, FullTableStillLoadsButDoesNotRegister) {
  // Fills every free entry left after base_, so the table is exactly full.
  std::vector<void *> many(static_cast<size_t>(_q7f_max_resources - _q7f_resources), nullptr);
  for (void *&slot : many) ASSERT_NE(q7f_load_resource(&slot, counting_handler, "a", 0, 0, 0), nullptr);
  ASSERT_EQ(_q7f_resources, _q7f_max_resources);
  void *extra = nullptr;
  // A load into a full table still returns the object but registers nothing, so the test must free
  // it and decrement live_objects.
  ASSERT_NE(q7f_load_resource(&extra, counting_handler, "a", 0, 0, 0), nullptr);
  EXPECT_EQ(_q7f_resources, _q7f_max_resources);
  EXPECT_FALSE(q7f_destroy_resource(extra));
  delete static_cast<int *>(extra);
  live_objects--;
  for (void *slot : many) EXPECT_TRUE(q7f_destroy_resource(slot));
}

TEST_F(ResourceManager, CloneOfABitmapIsAnIndependentCopy) {
  q7f_test::TempDir dir;
  std::string path = dir.file("red.png");
  ASSERT_TRUE(q7f_test::write_solid_png(path, 4, 4, al_map_rgb(255, 0, 0)));
  ALLEGRO_BITMAP *original = nullptr;
  ALLEGRO_BITMAP *copy = nullptr;
  ASSERT_NE(q7f_load_resource(reinterpret_cast<void **>(&original), q7f_bitmap_resource_handler_proc,
                              path.c_str(), 0, 0, 0), nullptr);
  // The clone is registered as its own entry with the bitmap handler, so it is counted and
  // outlives the original.
  ASSERT_NE(q7f_clone_resource(reinterpret_cast<void **>(&copy), original), nullptr);
  EXPECT_NE(copy, original);
  EXPECT_EQ(registered(), 2);
  EXPECT_EQ(q7f_test::read_pixels(copy), q7f_test::read_pixels(original));
  EXPECT_TRUE(q7f_destroy_resource(original));
  EXPECT_EQ(registered(), 1);
  EXPECT_EQ(q7f_test::pixel_rgba(copy, 3, 3), q7f_test::rgba(255, 0, 0, 255));
  EXPECT_TRUE(q7f_destroy_resource(copy));
  int stranger = 0;
  void *slot = nullptr;
  // Cloning a pointer the table does not know gives null.
  EXPECT_EQ(q7f_clone_resource(&slot, &stranger), nullptr);
}

TEST_F(ResourceManager, ReloadUsesTheFileInterfaceInForceAtRegistration) {
  const ALLEGRO_FILE_INTERFACE *standard = al_get_new_file_interface();
  q7f_load_resource(&slots_[0], counting_handler, "a", 0, 0, 0);
  // Each entry records the file interface current when it was loaded; the reload must leave the
  // new-file interface as it found it.
  EXPECT_EQ(_q7f_resource[base_]->file_interface, standard);
  q7f_unload_resources();
  q7f_reload_resources();
  EXPECT_EQ(al_get_new_file_interface(), standard);
}

TEST_F(ResourceManager, ShowResourcesListsEveryEntryInTheLog) {
  q7f_test::TempDir dir;
  std::string log = dir.file("log.txt");
  ASSERT_TRUE(q7f_open_debug_log(log.c_str()));
  q7f_load_resource(&slots_[0], counting_handler, "shown.png", 0, 0, 0);
  q7f_show_resources();
  q7f_close_debug_log();
  std::string text = q7f_test::read_file(log);
  // The total counts every registered entry, the framework's included, and the new entry has index
  // base_ because indices start at 0.
  EXPECT_NE(text.find("Total resources: " + std::to_string(base_ + 1) + "\n"), std::string::npos);
  EXPECT_NE(text.find("Resource " + std::to_string(base_) + ": shown.png ("), std::string::npos);
}

}  // namespace
