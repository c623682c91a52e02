// Tests of the object loader: direct and threaded loads, placeholders,
// fetching, and what happens to results nobody took.
#include "q7f/graphics/object_loader.h"

#include <atomic>

#include "support/framework.h"

namespace {

// Its address is what load_int returns for a null request, so tests can compare it with what the
// loader hands out; destroy_int counts it but never deletes it.
int placeholder_object = 0;
// Counts every destroy_int call, the placeholder's included; SetUp resets it to 0 before each
// test.
std::atomic<int> destroyed{0};
// Set by load_int only after a real (non-null) request has been handled, whether it made an object
// or failed; atomic because a threaded load runs load_int off the test thread.
std::atomic<bool> finished{false};
// Null in most tests, so load_int runs straight through; TearDown destroys it and puts it back to
// null so the next test is not held.
ALLEGRO_MUTEX *gate = nullptr;

// Data is an int to copy; a null request gives the placeholder. The gate,
// when held by the test, keeps a worker inside the load.
void *load_int(void *data) {
  // Checked before the gate, so a placeholder request returns at once even while the test holds
  // the gate.
  if (!data) return &placeholder_object;
  // Locking and unlocking at once holds nothing afterwards: it only blocks until the test releases
  // the gate.
  if (gate) {
    al_lock_mutex(gate);
    al_unlock_mutex(gate);
  }
  int *value = static_cast<int *>(data);
  // A negative request gives null, the failed load; the request int is deleted either way, so
  // load_int owns its data.
  int *object = *value < 0 ? nullptr : new int(*value);
  delete value;
  finished = true;
  return object;
}

void destroy_int(void *object) {
  destroyed++;
  // The placeholder is counted but left alone, since it is a static and not a heap int.
  if (object != &placeholder_object) delete static_cast<int *>(object);
}

// Waits for a worker without timing anything: joining happens in fetch.
void wait_until_ready(Q7F_OBJECT_LOADER *loader) {
  while (!q7f_object_ready(loader)) al_rest(0.001);
}

class ObjectLoader : public q7f_test::FrameworkTest {
 protected:
  unsigned flags() const override { return Q7F_NO_DISPLAY; }
  // The counters are globals that outlive a test, so they are reset after a fresh loader is made.
  void SetUp() override {
    FrameworkTest::SetUp();
    loader_ = q7f_create_object_loader();
    ASSERT_NE(loader_, nullptr);
    destroyed = 0;
    finished = false;
  }
  // Destroys the loader and the gate after each test.
  void TearDown() override {
    q7f_destroy_object_loader(loader_);
    // The gate must be gone and null before the next test, or its load_int calls would block on a
    // stale mutex.
    if (gate) al_destroy_mutex(gate);
    gate = nullptr;
    FrameworkTest::TearDown();
  }
  Q7F_OBJECT_LOADER *loader_ = nullptr;
};

TEST_F(ObjectLoader, DirectLoadReturnsTheObjectAndIsReadyAtOnce) {
  // Direct load: load_int runs on this thread and the object is returned and recorded as the
  // placeholder too.
  void *object = q7f_load_object(loader_, load_int, destroy_int, new int(7), false);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(*static_cast<int *>(object), 7);
  EXPECT_TRUE(q7f_object_ready(loader_));
  EXPECT_FALSE(q7f_object_loading(loader_));
  EXPECT_EQ(loader_->placeholder, object);
  // Fetching hands the object over without destroying anything and leaves the loader not ready, so
  // the test deletes it itself.
  EXPECT_EQ(q7f_fetch_object(loader_), object);
  EXPECT_EQ(destroyed, 0);
  EXPECT_FALSE(q7f_object_ready(loader_));
  delete static_cast<int *>(object);
}

TEST_F(ObjectLoader, ThreadedLoadHandsOutThePlaceholderUntilFetched) {
  gate = al_create_mutex();
  // Held before the load so the worker stays inside load_int while the loading and ready states
  // are checked.
  al_lock_mutex(gate);
  void *first = q7f_load_object(loader_, load_int, destroy_int, new int(9), true);
  EXPECT_EQ(first, &placeholder_object);
  EXPECT_TRUE(q7f_object_loading(loader_));
  EXPECT_FALSE(q7f_object_ready(loader_));
  al_unlock_mutex(gate);
  wait_until_ready(loader_);
  EXPECT_TRUE(q7f_object_loading(loader_));
  auto *object = static_cast<int *>(q7f_fetch_object(loader_));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(*object, 9);
  EXPECT_FALSE(q7f_object_loading(loader_));
  // The placeholder differed from the object, so it was given back.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(q7f_fetch_object(loader_), nullptr);
  EXPECT_EQ(destroyed, 1);
  delete object;
}

TEST_F(ObjectLoader, FailedLoadIsReadyWithNothing) {
  for (bool threaded : {false, true}) {
    // No destroy procedure; -1 makes load_int fail, and for a direct load wait_until_ready returns
    // at once.
    q7f_load_object(loader_, load_int, nullptr, new int(-1), threaded);
    wait_until_ready(loader_);
    EXPECT_EQ(q7f_fetch_object(loader_), nullptr);
  }
}

TEST_F(ObjectLoader, DestroyingTheLoaderWaitsForItsWorker) {
  gate = al_create_mutex();
  al_lock_mutex(gate);
  q7f_load_object(loader_, load_int, destroy_int, new int(1), true);
  // Released before the destroy call so the worker can finish and be joined by it.
  al_unlock_mutex(gate);
  q7f_destroy_object_loader(loader_);
  loader_ = nullptr;
  EXPECT_TRUE(finished);
  // The finished object nobody took was destroyed with the loader.
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectLoader, SecondLoadDiscardsAnUntakenResultOnlyWithADestroyProcedure) {
  struct Case {
    Q7F_OBJECT_DESTROY_PROC destroy;
    int expected_destroyed;
  };
  const Case cases[] = {{destroy_int, 1}, {nullptr, 0}};
  for (const Case &c : cases) {
    destroyed = 0;
    void *object = q7f_load_object(loader_, load_int, c.destroy, new int(1), false);
    void *second = q7f_load_object(loader_, load_int, c.destroy, new int(2), false);
    EXPECT_EQ(destroyed, c.expected_destroyed);
    // With no destroy procedure the first, discarded object is left to the test to free.
    if (!c.destroy) delete static_cast<int *>(object);
    EXPECT_EQ(q7f_fetch_object(loader_), second);
    delete static_cast<int *>(second);
  }
}

TEST_F(ObjectLoader, StopWaitsAndReturnsToIdle) {
  q7f_load_object(loader_, load_int, destroy_int, new int(3), true);
  // No gate here, so stop only has to wait out a running load before going back to idle.
  q7f_stop_object_loader(loader_);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(q7f_object_loading(loader_));
  EXPECT_FALSE(q7f_object_ready(loader_));
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
