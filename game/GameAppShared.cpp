// Operations the grid, the screens, the dialogs and the scenery share.
#include "game/GameApp.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "game/GameScreen.h"
#include "game/GameWidgets.h"
#include "game/ResourceTables.h"

// Holds helpers used across the game's screens and dialogs. Queue requests are passed on to the
// puzzle screen and dropped when there is none. MakeButton creates a button and has
// SetButtonImageStrip cut its image into cells and set its font and colours; dialogs call the
// latter directly for their own buttons. The rest blends colours, colours edit fields and counts
// wrapped lines.
void GameApp::TakeQueueTile()
{
    if (mGameScreen != nullptr)
        mGameScreen->TakeQueueTile();
}

void GameApp::PushQueueTile()
{
    if (mGameScreen != nullptr)
        mGameScreen->PushQueueTile();
}

Quib::Color LerpColor(const Quib::Color& theFrom, const Quib::Color& theTo, double theT)
{
    // The cast drops the fraction of the step, not of the result: halfway from 0 to 255 gives 127,
    // but halfway from 255 to 0 gives 255 - 127 = 128.
    auto aMix = [theT](int32_t theA, int32_t theB) { return theA + static_cast<int32_t>((theB - theA) * theT); };
    return Quib::Color(aMix(theFrom.mRed, theTo.mRed), aMix(theFrom.mGreen, theTo.mGreen),
                       aMix(theFrom.mBlue, theTo.mBlue), aMix(theFrom.mAlpha, theTo.mAlpha));
}

GameButton* MakeButton(GameApp* theApp, int theId, Quib::ButtonListener* theListener, const std::string& theLabel,
                       int theFlags, Quib::Image* theImage, int theCells)
{
    bool aPicture = theImage != nullptr;
    Quib::Image* anImage = aPicture ? theImage : theApp->ZoApp::GetImage(IMAGE_DIALOG_BUTTON_COMPONENTS);
    auto* aButton = new GameButton(anImage, theId, theListener);
    aButton->mLabel = theLabel;
    if ((theFlags & 3) != 0)
        aButton->mPressSound = SOUND_UI_LITTLE_BEEP;
    // A picture button takes the size of one cell, so a strip 300 wide with 3 cells gives a width
    // of 100. Doing this first keeps SetButtonImageStrip from sizing it by its label.
    if (aPicture && anImage != nullptr && theCells > 0)
        aButton->Resize(aButton->mX, aButton->mY, anImage->mWidth / theCells, anImage->mHeight);
    // This reads mComponentImage, so it must run before a picture button clears that member below.
    SetButtonImageStrip(theApp, aButton, theCells);
    if (aPicture) {
        // A picture button shows its cells as they are, without a nine-part frame.
        aButton->mButtonImage = anImage;
        aButton->mComponentImage = nullptr;
    }
    return aButton;
}

void SetButtonImageStrip(GameApp* theApp, Quib::DialogButton* theButton, int theCells)
{
    // A null button is skipped, so dialogs can pass a Yes or No button they do not have. The cell
    // count is checked because it is a divisor.
    if (theButton == nullptr || theCells <= 0)
        return;
    Quib::Image* anImage = theButton->mComponentImage;
    int aCellWidth = anImage != nullptr ? anImage->mWidth / theCells : 0;
    int aHeight = anImage != nullptr ? anImage->mHeight : 0;
    theButton->mPressOffsetX = 0;
    theButton->mPressOffsetY = 2;
    theButton->mTextOffsetX = 0;
    theButton->mTextOffsetY = -3;
    theButton->mNormalRect = Quib::Rect(0, 0, aCellWidth, aHeight);
    theButton->mOverRect = Quib::Rect(aCellWidth, 0, aCellWidth, aHeight);
    theButton->mDownRect = Quib::Rect(2 * aCellWidth, 0, aCellWidth, aHeight);
    Quib::ImageFont* aFont = theApp->GetFont(FONT_VESPASIANO15);
    theButton->SetFont(aFont);
    theButton->SetColor(0, Quib::Color(255, 255, 255, 255));
    theButton->SetColor(1, Quib::Color(255, 192, 64, 255));
    theButton->mIsTranslucent = true;
    theButton->mHasHoles = true;
    // A button that already has a width keeps it; otherwise the label decides.
    if (theButton->mWidth == 0) {
        int aLabelWidth = aFont != nullptr ? aFont->StringWidth(theButton->mLabel) : 0;
        theButton->Resize(theButton->mX, theButton->mY, aLabelWidth, aHeight);
    }
}

void SetEditColors(Quib::Widget* theEdit)
{
    theEdit->SetColor(0, Quib::Color(41, 73, 24, 255));
    theEdit->SetColor(1, Quib::Color(0, 0, 0, 255));
    theEdit->SetColor(2, Quib::Color(206, 227, 33, 255));
    theEdit->SetColor(3, Quib::Color(155, 176, 142, 255));
    theEdit->SetColor(4, Quib::Color(255, 255, 255, 255));
}

// Walks the text as if setting it, without drawing. With a width of 50 and 10 per character, "aaa
// bbb" overflows at the second b, goes back to just after the blank and counts 2 lines.
int CountWrappedLines(Quib::Graphics* theGraphics, const Quib::Rect& theRect, const std::string& theText,
                      int theLineSpacing, int theJustification, bool theColorEscapes)
{
    (void)theLineSpacing, (void)theJustification;
    Quib::Font* aFont = theGraphics->GetFont();
    const int aLength = static_cast<int>(theText.size());
    const int aMaxWidth = theRect.mWidth;
    int aLines = 0;
    int aWidth = 0;
    int aLineStart = 0;
    int aLastBlank = -1;
    char aPrevious = 0;
    int i = 0;
    while (i < aLength) {
        char c = theText[i];
        if (c == '^' && theColorEscapes && i + 1 < aLength) {
            if (theText[i + 1] == '^') {
                ++i; // "^^" is one caret, measured below
            } else {
                i += 8; // '^', six hex digits, '^'
                continue;
            }
        } else if (c == ' ') {
            aLastBlank = i;
        } else if (c == '\n') {
            // A width just over the limit forces the wrap below, and marking the newline as the
            // last blank makes the next line start right after it.
            aWidth = aMaxWidth + 1;
            aLastBlank = i;
            ++i;
        }
        if (c != '\n') {
            aWidth += aFont != nullptr ? aFont->CharWidthKern(c, aPrevious) : 0;
            aPrevious = c;
        }
        if (aWidth > aMaxWidth) {
            // Going back to the blank means the characters after it are measured again on the new
            // line. Without a blank, the word breaks before the character that did not fit.
            if (aLastBlank >= aLineStart && aLastBlank >= 0) {
                i = aLastBlank + 1;
            } else if (i <= aLineStart) {
                ++i; // every line takes at least one character
            }
            aLastBlank = -1;
            aWidth = 0;
            aPrevious = 0;
            ++aLines;
            aLineStart = i;
        } else if (c != '\n') {
            ++i;
        }
    }
    // Counts the last line, which no overflow has ended. Empty text gives 0, and a closing newline
    // adds no extra line.
    if (aLineStart < aLength)
        ++aLines;
    return aLines;
}
