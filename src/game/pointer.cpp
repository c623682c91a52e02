// The pointer source. Depends on the framework's mouse and touch state and
// views, and on the instance record's pointer fields and game input.
#include "src/game/pointer.h"

#include "q7f/input/mouse.h"
#include "q7f/input/touch.h"
#include "q7f/core/view.h"
#include "src/main.h"

namespace {

// Touch screens send mouse events too; this many after a touch are echoes.
constexpr int TOUCH_ECHO_EVENTS = 5;

void mouse_step(APP_INSTANCE *app) {
  app->touch_index = 0;
  q7f_select_input_view(app->main_view);
  app->old_pointer_x = app->pointer_x;
  app->old_pointer_y = app->pointer_y;
  app->pointer_x = q7f_get_mouse_x();
  app->pointer_y = q7f_get_mouse_y();
}

void touch_step(APP_INSTANCE *app) {
  q7f_select_input_view(app->main_view);
  app->touch_index = -1;
  for (int slot = 1; slot < Q7F_TOUCH_SLOTS; slot++) {
    if (q7f_touch_active(slot)) {
      app->touch_index = slot;
      break;
    }
  }
  app->old_pointer_x = app->pointer_x;
  app->old_pointer_y = app->pointer_y;
  if (app->touch_index < 0) return;
  app->pointer_x = q7f_get_touch_x(app->touch_index);
  app->pointer_y = q7f_get_touch_y(app->touch_index);
  // No jump on the first touch.
  if (app->touch_began) {
    app->touch_began = false;
    app->old_pointer_x = app->pointer_x;
    app->old_pointer_y = app->pointer_y;
  }
}

void mouse_moved(APP_INSTANCE *app) {
  if (app->touch_echo > 0 && --app->touch_echo > 0) return;
  if (app->control_mode != MRB_CONTROL_MOUSE) app->mouse_moved = true;
}

void touched(APP_INSTANCE *app, bool began) {
  if (began) app->touch_began = true;
  app->touch_moved = true;
  app->control_mode = MRB_CONTROL_NONE;
  app->touch_echo = TOUCH_ECHO_EVENTS;
}

}  // namespace

void mrb_warp_pointer(APP_INSTANCE *app, float x, float y) { q7f_set_mouse_xy_in_view(app->main_view, x, y); }

void mrb_choose_pointer_source(APP_INSTANCE *app) {
  const MRB_INPUT &input = app->input;
  if (input.move_x != 0 || input.move_y != 0 || input.button) {
    app->control_mode = MRB_CONTROL_KEYS;
  } else if (app->mouse_moved) {
    // Motion gathered while another device steered must not move the
    // player when the mouse takes over.
    q7f_discard_mouse_mickeys();
    // The player stays where it is; the pointer comes to it.
    if (app->state == MRB_STATE_GAME && app->game.game_state == MRB_GAME_PLAYING) {
      mrb_warp_pointer(app, app->game.player.x, app->game.player.y);
      app->warp_grace = MRB_WARP_GRACE_TICKS;
    }
    app->control_mode = MRB_CONTROL_MOUSE;
    app->mouse_moved = false;
    mouse_step(app);
  } else if (app->touch_moved) {
    app->control_mode = MRB_CONTROL_TOUCH;
    app->touch_moved = false;
    touch_step(app);
  } else if (app->control_mode == MRB_CONTROL_MOUSE) {
    mouse_step(app);
  } else if (app->control_mode == MRB_CONTROL_TOUCH) {
    touch_step(app);
  }
}

void mrb_absorb_warp_motion(APP_INSTANCE *app) {
  if (app->warp_grace <= 0) return;
  int dx = 0, dy = 0;
  q7f_get_mouse_mickeys(&dx, &dy, nullptr);
  if (dx != 0 || dy != 0) app->warp_grace--;
}

void mrb_pointer_event(APP_INSTANCE *app, const ALLEGRO_EVENT *event) {
  switch (event->type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
      mouse_moved(app);
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      if (app->control_mode != MRB_CONTROL_MOUSE) app->mouse_moved = true;
      break;
    case ALLEGRO_EVENT_TOUCH_BEGIN:
      touched(app, true);
      break;
    case ALLEGRO_EVENT_TOUCH_MOVE:
      touched(app, false);
      break;
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
      app->touch_echo = TOUCH_ECHO_EVENTS;
      break;
    default:
      break;
  }
}
