// Values of the game fixed before it starts.
#pragma once

#include <string>

#include "framework/graphics/Color.h"

// The main menu's description of the player link.
extern const std::string gChangeProfileText;
// One colour per level: the tutorial and the nine temples.
extern const Quib::Color gTempleColors[10];
// cos(0.7853975): the gulls' test for a neighbour on a diagonal.
extern const double gDiagonalFactor;
