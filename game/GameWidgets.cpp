// The game's own widgets.
#include "game/GameWidgets.h"

#include "framework/app/QuibApp.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"

namespace {

// The application of the widget's manager, which plays the buttons' sounds; null outside one.
Quib::QuibApp* ManagerApp(const Quib::Widget& theWidget)
{
    // The cast also gives null when the manager's application is not a QuibApp, so callers test
    // the result before playing anything.
    return theWidget.mWidgetManager != nullptr ? dynamic_cast<Quib::QuibApp*>(theWidget.mWidgetManager->mApp) : nullptr;
}

} // namespace

// ---- GameButton ---------------------------------------------------------------------------------------------

GameButton::GameButton(Quib::Image* theComponentImage, int theId, Quib::ButtonListener* theListener)
    : DialogButton(theComponentImage, theId, theListener)
{ }

GameButton::~GameButton() = default;

// Restarts the glow at thePhase. Draw takes one off theCycles each time the counter reaches a
// multiple of thePeriod, and -1 glows until switched off. With one cycle, period 30 and phase 17,
// the glow starts near its peak, fades, and ends when the counter reaches 30. Repeating the call
// before then sets the counter back to 17.
void GameButton::SetGlow(bool theOn, int theCycles, bool theAdditive, int thePeriod, int thePhase)
{
    mGlowOn = theOn;
    mGlowCycles = theCycles;
    mGlowAdditive = theAdditive;
    mGlowPeriod = thePeriod;
    mGlowCounter = thePhase;
}

// Only the picture's visible pixels count as the button. Without a picture the whole widget is
// hit, and a picture whose pixels cannot be read falls back to the plain widget test.
bool GameButton::HitTest(int x, int y)
{
    auto* aPicture = dynamic_cast<Quib::MemoryImage*>(mButtonImage);
    if (mButtonImage == nullptr)
        return true;
    if (aPicture == nullptr)
        return Widget::HitTest(x, y);
    if (x < 0 || y < 0 || x >= aPicture->mWidth || y >= aPicture->mHeight)
        return false;
    // Alpha is the top byte of each pixel, so a pixel with even the faintest opacity counts as a
    // hit.
    const uint32_t* aBits = aPicture->GetBits();
    return aBits != nullptr && (aBits[y * aPicture->mWidth + x] >> 24) != 0;
}

void GameButton::MouseEnter()
{
    ButtonWidget::MouseEnter();
    if (Quib::QuibApp* anApp = ManagerApp(*this); anApp != nullptr && mHoverSound >= 0)
        anApp->PlaySample(mHoverSound);
}

void GameButton::MouseDown(int x, int y, int theClickCount)
{
    ButtonWidget::MouseDown(x, y, theClickCount);
    if (Quib::QuibApp* anApp = ManagerApp(*this); anApp != nullptr && mPressSound >= 0)
        anApp->PlaySample(mPressSound);
}

void GameButton::Update()
{
    // The counter runs whether or not the button glows; SetGlow sets it anew, so its earlier value
    // does not matter.
    ++mGlowCounter;
    ButtonWidget::Update();
    if (mGlowOn)
        MarkDirty();
}

void GameButton::Draw(Quib::Graphics* g)
{
    // Under the pointer the button has its ordinary look, and returning early also means no cycle
    // is counted off meanwhile.
    bool aGlowing = mGlowOn && !mIsOver;
    if (aGlowing) {
        // The plain look without its label: the glow pass brings the label in and out.
        std::string aLabel;
        // Swapping empties the label for one draw without copying it. It must be swapped back
        // before the glow pass, which draws the label.
        aLabel.swap(mLabel);
        DialogButton::Draw(g);
        aLabel.swap(mLabel);
    } else {
        DialogButton::Draw(g);
        return;
    }
    int t = mGlowPeriod > 0 ? mGlowCounter % mGlowPeriod : 0;
    if (t == 0 && mGlowCycles != -1) {
        --mGlowCycles;
        if (mGlowCycles == 0)
            SetGlow(false, -1, false, 100, 0);
    }
    // Brightness rises and falls in a straight line over one period. With period 30 the half is
    // 15: t = 6 gives alpha 102, t = 15 gives 255, and t = 24 folds back to 6 and gives 102 again.
    double aHalf = mGlowPeriod * 0.5;
    if (t > aHalf)
        t = mGlowPeriod - t;
    int anAlpha = aHalf > 0 ? static_cast<int>(t / aHalf * 255) : 0;
    // The glow pass borrows the hover look. Glowing requires that the pointer is not over the
    // button, so setting the flag to false afterwards restores its real state.
    mIsOver = true;
    // A copy of the graphics keeps the colour, colorizing and draw mode from leaking into whatever
    // is drawn with g next.
    Quib::Graphics aGlow(*g);
    aGlow.SetColorizeImages(true);
    aGlow.SetColor(Quib::Color(255, 255, 255, anAlpha));
    if (mGlowAdditive)
        aGlow.SetDrawMode(Quib::DRAW_ADDITIVE);
    DialogButton::Draw(&aGlow);
    mIsOver = false;
}

// ---- Scroll bar ----------------------------------------------------------------------------------------------

ScrollArrowButton::ScrollArrowButton(int theId, Quib::Image* theArrowImage, Quib::ButtonListener* theListener)
    : ScrollbuttonWidget(theId, theListener), mArrowImage(theArrowImage)
{ }

void ScrollArrowButton::Draw(Quib::Graphics* g)
{
    if (mArrowImage == nullptr) {
        ScrollbuttonWidget::Draw(g);
        return;
    }
    // A pressed arrow shifts one pixel right and down. With mInverted set the two looks trade
    // places: shifted at rest, unshifted while pressed.
    bool aPressed = mIsDown && mIsOver && !mDisabled;
    Quib::Rect aSource(0, 0, mArrowImage->mWidth, mArrowImage->mHeight);
    if (aPressed != mInverted)
        g->DrawImageStretched(mArrowImage, Quib::Rect(1, 1, mWidth, mHeight), aSource);
    else
        g->DrawImageStretched(mArrowImage, Quib::Rect(0, 0, mWidth, mHeight), aSource);
}

GameScrollbar::GameScrollbar(int theId, Quib::Image* theTrack, Quib::Image* theThumb, Quib::Image* theUpArrow,
                             Quib::Image* theDownArrow, Quib::ScrollListener* theListener,
                             ScrollCommandListener* theCommands)
    : ScrollbarWidget(theId, theListener), mTrackImage(theTrack), mThumbImage(theThumb), mCommands(theCommands)
{
    // The base class's arrows are freed before their pointers are replaced. The new ones carry ids
    // 0 and 1, by which OnButtonPress tells up from down.
    delete mUpButton;
    delete mDownButton;
    mUpButton = new ScrollArrowButton(0, theUpArrow, this);
    mDownButton = new ScrollArrowButton(1, theDownArrow, this);
    mUpButton->SetDisabled(true);
    mDownButton->SetDisabled(true);
}

GameScrollbar::~GameScrollbar() = default;

void GameScrollbar::OnButtonPress(int theId)
{
    mHoldCount = 0;
    if (theId == 0) {
        // A command listener that returns true has done the scrolling itself; otherwise the value
        // moves by one.
        if (mCommands != nullptr && mCommands->LineUp())
            return;
        SetValue(mValue - 1.0);
    } else {
        if (mCommands != nullptr && mCommands->LineDown())
            return;
        SetValue(mValue + 1.0);
    }
}

void GameScrollbar::MouseDown(int x, int y, int theClickCount)
{
    Widget::MouseDown(x, y, theClickCount);
    if (!mDisabled) {
        int aSide = ThumbCompare(x, y);
        if (aSide < 0) {
            // The press is noted for page repeating only when the bar moved the value itself, not
            // when the listener handled the page.
            if (mCommands == nullptr || !mCommands->PageUp()) {
                SetValue(mValue - mPageSize);
                mPressedRegion = 1;
                mPageRepeatCount = 0;
            }
        } else if (aSide == 0) {
            mDragging = true;
            mDragThumbStart = GetThumbPosition();
            mDragStartX = x;
            mDragStartY = y;
        } else {
            if (mCommands == nullptr || !mCommands->PageDown()) {
                SetValue(mValue + mPageSize);
                mPressedRegion = 2;
                mPageRepeatCount = 0;
            }
        }
    }
    mLastMouseX = x;
    mLastMouseY = y;
}

void GameScrollbar::MouseRelease(int x, int y)
{
    ScrollbarWidget::MouseRelease(x, y);
    // Told once more with the same value, so that the owner can snap to a line.
    if (mScrollListener != nullptr)
        mScrollListener->OnScrollValueChanged(mId, mValue);
    MarkDirty();
}

void GameScrollbar::Draw(Quib::Graphics* g)
{
    if (mTrackImage == nullptr || mThumbImage == nullptr) {
        ScrollbarWidget::Draw(g);
        return;
    }
    int aThumbSize = GetThumbSize();
    int aThumbPos = GetThumbPosition();
    g->DrawImageBox(Quib::Rect(0, 0, mWidth, mHeight), mTrackImage);
    if (aThumbSize > 0) {
        if (mHorizontal)
            DrawThumb(g, aThumbPos, 0, aThumbSize, mHeight);
        else
            DrawThumb(g, 0, aThumbPos, mWidth, aThumbSize);
    }
}

void GameScrollbar::DrawThumb(Quib::Graphics* g, int theX, int theY, int theWidth, int theHeight)
{
    if (mThumbImage == nullptr) {
        ScrollbarWidget::DrawThumb(g, theX, theY, theWidth, theHeight);
        return;
    }
    g->DrawImageBox(Quib::Rect(theX, theY, theWidth, theHeight), mThumbImage);
}

// ---- Fade overlay ---------------------------------------------------------------------------------------------

FadeOverlay::FadeOverlay(GameApp* theApp, Quib::Image* theImage, int theStep)
    : mApp(theApp), mImage(theImage), mStep(theStep)
{
    mMouseVisible = false;
}

// The overlay owns its image. Update may free it earlier and then nulls the pointer, so this
// delete does no harm.
FadeOverlay::~FadeOverlay()
{
    delete mImage;
}

void FadeOverlay::AttachToManager(Quib::WidgetManager* theManager)
{
    Widget::AttachToManager(theManager);
    Resize(0, 0, mApp->mWidth, mApp->mHeight);
}

void FadeOverlay::Update()
{
    Widget::Update();
    // Without focus the fade stands still and resumes from the same alpha.
    if (!mApp->mHasFocus)
        return;
    // Tested before the step below, so the image goes one update after alpha reaches zero; Draw
    // already skips it by then.
    if (mAlpha == 0 && mImage != nullptr) {
        delete mImage;
        mImage = nullptr;
    }
    if (mAlpha > 0) {
        mAlpha = std::max(0, mAlpha - mStep);
        MarkDirty();
    }
}

void FadeOverlay::Draw(Quib::Graphics* g)
{
    if (mAlpha <= 0 || mImage == nullptr)
        return;
    Quib::Graphics aFaded(*g);
    aFaded.SetColorizeImages(true);
    aFaded.SetColor(Quib::Color(255, 255, 255, mAlpha));
    aFaded.DrawImage(mImage, 0, 0);
}

// ---- Link with shadow ------------------------------------------------------------------------------------------

CenteredLinkWidget::CenteredLinkWidget(int theId, Quib::ButtonListener* theListener)
    : HyperlinkWidget(theId, theListener)
{ }

void CenteredLinkWidget::Draw(Quib::Graphics* g)
{
    if (mFont != nullptr) {
        int aTextWidth = mFont->StringWidth(mLabel);
        // A label 80 wide in a widget 200 wide starts at 60. One wider than the widget gets a
        // negative start and overhangs both sides equally.
        int x = (mWidth - aTextWidth) / 2;
        // The same base line as the link itself draws on.
        int y = (mFont->GetAscent() + mHeight) / 2 - 1;
        Quib::Graphics aShadow(*g);
        aShadow.SetFont(mFont);
        aShadow.SetColor(Quib::Color(0, 0, 0, 255));
        // The shadow goes down first, one pixel to the right, so that the link's own text covers
        // all but its edge.
        aShadow.DrawString(mLabel, x + 1, y);
    }
    HyperlinkWidget::Draw(g);
}
