// The whole game started in this process, as the player's start-up does it,
// from a private copy of its data and with chosen settings and user data,
// and torn down again; plus the calls that feed it input and ticks.
#pragma once

#include <allegro5/allegro.h>

#include <memory>
#include <string>
#include <vector>

#include "src/main.h"
#include "support/game_data.h"

namespace q7f_test {

class GameApp {
 public:
  GameApp() = default;
  ~GameApp();
  GameApp(const GameApp &) = delete;
  GameApp &operator=(const GameApp &) = delete;

  // Writes "user_data.ini" and "settings.ini" (an empty text removes the
  // file) and runs the game's start-up with the arguments after the
  // program's name (kept alive with the game, which may point into them);
  // false when it fails.
  bool start(const std::string &user_data = "", const std::string &settings = "", bool tall = false,
             const std::vector<std::string> &arguments = {});
  APP_INSTANCE *app() const { return app_.get(); }

  // Passes an event through the game's handler, as the main loop does.
  void send(ALLEGRO_EVENT event);
  // A key pressed and let go.
  void press_key(int keycode, int unichar = 0);
  // The mouse moved to a point of the lower view (the menus) and clicked.
  void click_menu(float x, float y);
  // Runs logic ticks as the main loop does.
  void tick(int count = 1);

 private:
  GameDataCopy data_;
  std::unique_ptr<APP_INSTANCE> app_;
  std::vector<std::string> words_;
};

// The item with this text on a page, -1 when there is none.
int find_item(const Q7F_GUI *page, const std::string &text);

}  // namespace q7f_test
