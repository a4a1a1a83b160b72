// The tutorial's guide. The gods' scenes are not part of the game yet, so the sidebar shows no
// guide for now; the screen already calls these at the places where the guide lives.
#include "game/GameScreenGuide.h"

#include "game/GameScreen.h"

void MakeGuide(GameScreen* /*theScreen*/) {}

void DeleteGuide(GameScreen* theScreen)
{
    theScreen->mGuide = nullptr;
}

void UpdateGuide(GameScreen* /*theScreen*/) {}

void DrawGuide(GameScreen* /*theScreen*/, Quib::Graphics* /*g*/) {}
