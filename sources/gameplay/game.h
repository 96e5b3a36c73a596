// The game shell's services to the game model.
#pragma once

namespace game {

// The queues the game runs on its clock: the game API, the game objects and their logics, and
// the effects.
constexpr int kTimedQueues[] = {10, 11, 12, 13, 14, 16};

// Sets the time scale of every timed queue to speed.
void setGameSpeed(int speed);

// The battle's count of defender heroes on the field: the hero pads send the next defender while
// it is below their limit.
int getDefenderHeroesOnField();
void setDefenderHeroesOnField(int count);
void defenderHeroDied(); // one fewer on the field, never below 0; then the hook below
// What a defender's death tells the battle (the shell installs the hero spawn's); null removes it.
void setDefenderHeroDiedHook(void (*hook)());

} // namespace game
