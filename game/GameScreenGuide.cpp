// The tutorial's guide on the puzzle screen: the cave's teacher, silent, his head in the sidebar.
#include "game/GameScreenGuide.h"

#include "game/GameScreen.h"
#include "game/Gods.h"

void MakeGuide(GameScreen* theScreen)
{
    if (theScreen->mGuide == nullptr)
        theScreen->mGuide = new God(theScreen->mApp, 0, nullptr, GREETING_IDLE);
}

void DeleteGuide(GameScreen* theScreen)
{
    delete theScreen->mGuide;
    theScreen->mGuide = nullptr;
}

void UpdateGuide(GameScreen* theScreen)
{
    if (theScreen->mGuide != nullptr)
        theScreen->mGuide->Update(theScreen);
}

void DrawGuide(GameScreen* theScreen, Quib::Graphics* g)
{
    if (theScreen->mGuide != nullptr)
        theScreen->mGuide->DrawScene(g);
}
