#pragma once

#include <string>

class Ship;

// The judgement of a ship's hold that its save and its load share: the
// figures and counts play makes, where a scoop adds a container's units to
// the used count and to its commodity's count. A hold the load would refuse
// is never saved (a script may set any figure), and a hand-edited one, which
// could give the scoop room the hold lacks, is refused as damaged. Main
// thread.
namespace ShipHold {

// Whether the hold's size (the property "totalCargo", in units) is a whole
// number of at least 0 and its use ("usedCargo", none while unset) a whole
// number from 0 to the size. Every save of the ship keeps both.
bool FiguresHold(const Ship& ship);

// The two figures as a refusal quotes them: "\"totalCargo\" = 16,
// \"usedCargo\" = 1000", a figure of no number named by its kind.
std::string FiguresText(const Ship& ship);

// What is wrong with the figures in the player's words: how much the hold
// holds where it has room for less; empty when they are no such whole
// numbers, for which the player has no words.
std::string FiguresTold(const Ship& ship);

// Whether the scripts' counts by commodity (the table of the ship's script
// component "cargo"; none without it) are whole numbers of at least 0 under
// names, and add up to the used count. Saved only with the ships in the
// Space; needs the Lua state.
bool CountsHold(const Ship& ship);

} // namespace ShipHold
