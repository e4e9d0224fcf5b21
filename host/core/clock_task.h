// The clock task: keeps clockStamp from the tick count (56 ticks a second),
// re-reading the operating system's time once a minute, sounds the console
// buzzer for an operator call, shows the console's note of a refused caller,
// and runs the card game's due steps.
#pragma once

#include <cstdint>

namespace velt {

// The card game's step machine, driven from the clock task. `stepFlags` bit 0
// is "a game is running", bit 1 "a step is due"; `computerDelay` counts the
// passes before a computer player's step. The game installs `step`.
struct CardGameClock {
  uint8_t stepFlags = 0;
  uint16_t computerDelay = 0;
  void (*step)() = nullptr;
};
extern CardGameClock cardGameClock;

// The task body; never returns.
void clockTask();

// One pass of the clock loop without the sleep, for tests: returns the ticks
// the loop would sleep (28), or 0 when a card-game step ran and the loop
// goes on at once.
uint16_t clockPass(uint16_t& secondStart);

// Advances the operator-call buzzer by one half-second step.
void clockBuzzerStep();

// Reads the date and time into clockStamp and marks the clock running.
void clockStart(uint16_t& secondStart);

}  // namespace velt
