// The step machine's moves, shared by its files: scheduling the next step,
// asking a seat for an answer, and the computer's decision.
#pragma once

#include <cstdint>

namespace velt {

// Runs `step` at the next pass of the clock task.
void scheduleStep(uint8_t step);
// Asks seat k for the answer of `step`: a human gets a bell and the
// question; a computer decides at the next pass.
void askSeat(int seat, uint8_t step);
// Asks the same seat the same question again (an answer that is no use).
void askAgain();

// Runs the step in cardGame.step (step 13 once the end flag is set).
void runStepMachine();
// Decides the answer for the asked computer seat and schedules its step.
void computerDecide();

// The deal, with at least `minimum` seats.
void dealGame(int minimum);
// Steps 12 and 13: the hands, the winners and, after a proper end, the
// scores and totals.
void finishGame(bool withResults);

}  // namespace velt
