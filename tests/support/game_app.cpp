// The game started in this process for tests of its screens.
#include "support/game_app.h"

#include <cstring>
#include <filesystem>

#include "q7f/loop.h"
#include "q7f/core/view.h"
#include "support/events.h"
#include "support/framework.h"

namespace q7f_test {

namespace {

// The old file goes first, so an empty text leaves no file at all; otherwise the parent folders
// are created before writing, so the write also works where they do not exist yet.
bool replace_file(const std::string &path, const std::string &text) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (text.empty()) return true;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return write_file(path, text);
}

}  // namespace

// The game's own exit runs only when start created an instance. The framework comes down in either
// case, and this body runs before the members go, so data_ (declared first, destroyed last)
// restores the working directory only after both.
GameApp::~GameApp() {
  if (app_) app_exit(app_.get());
  stop_framework();
}

// Both files are written before the start-up reads them. argv points into words_, a member, so the
// game may keep those pointers after start returns. "marblo" fills the program-name slot, and the
// list ends with a null as main expects.
bool GameApp::start(const std::string &user_data, const std::string &settings, bool tall,
                    const std::vector<std::string> &arguments) {
  if (!replace_file(user_data_file(), user_data) || !replace_file(settings_file(), settings)) return false;
  app_ = std::make_unique<APP_INSTANCE>();
  words_ = {"marblo"};
  if (tall) words_.push_back("--mobile");
  words_.insert(words_.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  for (std::string &word : words_) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The start-up's output is captured and dropped.
  testing::internal::CaptureStdout();
  bool started = app_initialize(app_.get(), static_cast<int>(words_.size()), argv.data());
  testing::internal::GetCapturedStdout();
  return started;
}

void GameApp::send(ALLEGRO_EVENT event) { mrb_event_handler(&event, app_.get()); }

void GameApp::press_key(int keycode, int unichar) {
  send(key_event(ALLEGRO_EVENT_KEY_DOWN, keycode));
  if (unichar) send(key_event(ALLEGRO_EVENT_KEY_CHAR, keycode, unichar));
  send(key_event(ALLEGRO_EVENT_KEY_UP, keycode));
}

// The lower view is selected only to convert the point from its units to display pixels, then
// unselected. The mouse moves there before button 1 goes down and up, all at that one point.
void GameApp::click_menu(float x, float y) {
  // The lower view's units in display pixels, through its transform.
  q7f_select_view(app_->lower_view);
  al_transform_coordinates(&app_->lower_view->transform, &x, &y);
  q7f_select_view(nullptr);
  int px = static_cast<int>(x), py = static_cast<int>(y);
  send(mouse_motion(px, py, 1, 1, 0, al_get_time()));
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, px, py, 1, al_get_time()));
  send(mouse_event(ALLEGRO_EVENT_MOUSE_BUTTON_UP, px, py, 1, al_get_time()));
}

// The input view is set back to the default before each tick.
void GameApp::tick(int count) {
  for (int i = 0; i < count; i++) {
    q7f_select_input_view(q7f_default_view);
    app_logic(app_.get());
  }
}

// A null page gives -1, items without data are skipped, and the first item whose text matches
// wins.
int find_item(const Q7F_GUI *page, const std::string &text) {
  for (int i = 0; page && i < page->elements; i++) {
    if (page->element[i].data && text == page->element[i].data) return i;
  }
  return -1;
}

}  // namespace q7f_test
