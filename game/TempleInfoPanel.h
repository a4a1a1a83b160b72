// The island map's info panel: a map page (greeting, next threshold, progress) and a temple page
// (name, difficulty stars, when it opens or how much of it is solved) that crossfade.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/Widget.h"

class GameApp;
class IslandMapScreen;

class TempleInfoPanel : public Quib::Widget {
public:
    static constexpr int32_t kFadeStep = 10;   // of 255, per update
    static constexpr int32_t kTextMargin = 14; // the frame's width at each side, and a little air

    TempleInfoPanel(GameApp* theApp, IslandMapScreen* theMapScreen);

    // Fades the temple's page in over the map page; asking for the page already showing changes nothing.
    void Show(int32_t theTemple);
    // Fades the last temple page out to the map page.
    void Hide();
    void Update() override;
    void Draw(Quib::Graphics* g) override;
    void DrawProgressBar(Quib::Graphics* g, int32_t theFill, int32_t theExtra, const std::string& theText,
                         int32_t theY);

    // The temple's difficulty: full stars, and whether a half star follows them.
    static void GetStars(int32_t theTemple, int32_t* theFull, bool* theHalf);
    // Pixels of a bar's inner width filled for thePart of theCount (a level without puzzles: full).
    static int32_t ProgressFill(int32_t theInner, int32_t thePart, int32_t theCount);
    // The temple page's numbers: puzzles of the level (a level the index lacks has none), and the
    // solved and perfectly solved ones, each at most the count.
    void GetTempleCounts(int32_t theTemple, int32_t* theCount, int32_t* theSolved, int32_t* thePerfect) const;
    // The font a group of lines asked for in theFont is drawn in: theFont when every line fits
    // inside the frame, else the largest smaller body font in which they all do (the smallest when
    // none does). A group keeps one size, so a page's lines stay alike.
    int32_t FitFont(int32_t theFont, const std::vector<std::string>& theLines) const;

    GameApp* mApp;
    IslandMapScreen* mMapScreen; // not owned; the owner
    int32_t mTemple = -1;
    int32_t mFadingOut = 1;
    int32_t mFade = 0; // the temple page's opacity; the map page has the rest

private:
    struct Line {
        std::string mText;
        int32_t mY; // the baseline
    };
    void DrawCentredLine(Quib::Graphics* g, int32_t theFont, const std::string& theText, int32_t theY);
    // Lines centred in one font that fits them all (FitFont).
    void DrawLines(Quib::Graphics* g, int32_t theFont, const std::vector<Line>& theLines);
    void DrawMapPage(Quib::Graphics* g, int32_t theAlpha);
    void DrawTemplePage(Quib::Graphics* g);
};
