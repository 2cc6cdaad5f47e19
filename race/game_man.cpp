#include "race/game_man.h"

bool Game_man::finished = false;
float Game_man::currracetime = 0.0f;
int Game_man::currentposition = 0;
bool Game_man::paused = false;
bool Game_man::racewin = false;
bool Game_man::racestart = false;

void Game_man::Reflect(engine::TypeBuilder<Game_man>& t) {
  t.Static("finished", &Game_man::finished);
  t.Static("currracetime", &Game_man::currracetime);
  t.Static("currentposition", &Game_man::currentposition);
  t.Static("paused", &Game_man::paused);
  t.Static("racewin", &Game_man::racewin);
  t.Static("racestart", &Game_man::racestart);
}
