// Values of the game fixed before it starts.
#include "game/GameStatics.h"

#include <cmath>

const std::string gChangeProfileText = "CHANGE THE PLAYER PROFILE";

const Quib::Color gTempleColors[10] = {
    {132, 225, 127, 255}, {132, 225, 127, 255}, {255, 96, 96, 255}, {32, 128, 255, 255}, {255, 97, 199, 255},
    {255, 128, 32, 255},  {255, 32, 255, 255},  {64, 255, 64, 255}, {64, 64, 255, 255},  {255, 255, 255, 255},
};

// The angle is just under a quarter of pi (0.7853982), so the factor is about 0.7071073, slightly
// above the exact diagonal's 0.7071068.
const double gDiagonalFactor = std::cos(0.7853975);
