// The tutorial's guide on the puzzle screen: the god who watches from the sidebar. Kept apart so
// that the screen does not depend on how the gods are drawn.
#pragma once

class GameScreen;

namespace Quib {
class Graphics;
}

// Makes the guide (god 0, without a speech bubble) when the screen has none.
void MakeGuide(GameScreen* theScreen);
void DeleteGuide(GameScreen* theScreen);
void UpdateGuide(GameScreen* theScreen);
// Draws the guide's scene into the sidebar.
void DrawGuide(GameScreen* theScreen, Quib::Graphics* g);
