// The results screen.
#pragma once

#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Widget.h"
#include "puzzle/MaxedScores.h"

class GameApp;
class Uuid;

// Stands in until the screen is built: a blank widget GameApp can make, show and remove.
class ResultsScreen : public Quib::Widget {
public:
    ResultsScreen(GameApp* theApp, Quib::MemoryImage* theSnapshot, Quib::MemoryImage* theBoardPicture, int theX,
                  int theY, PuzzleResult theResult, const Uuid* theUuid, const char* theTitle)
        : mApp(theApp), mSnapshot(theSnapshot)
    {
        (void)theBoardPicture, (void)theX, (void)theY, (void)theResult, (void)theUuid, (void)theTitle;
    }
    ~ResultsScreen() override { delete mSnapshot; }
    GameApp* mApp;
    Quib::MemoryImage* mSnapshot; // owned
};
