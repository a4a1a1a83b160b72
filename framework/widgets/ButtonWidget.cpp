// The push button: looks, label placement, hover fading and the notifications to its listener.
#include "framework/widgets/ButtonWidget.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/SysFont.h"
#include "framework/widgets/ControlSupport.h"
#include "framework/widgets/WidgetManager.h"

namespace Quib {

namespace {

// The edge of a button without images: white above and left, black below and right with a grey
// shadow inside them. Pressed, the edge turns over: black above, and the shadow inside the top
// and left, so the face seems to sink.
void DrawPlainEdge(Graphics* g, int w, int h, bool thePressed)
{
    const Color aLight(255, 255, 255);
    const Color aDark(0, 0, 0);
    // The light strips stop one pixel short so that the dark ones, a full side long, own the
    // shared corners. For w = 10 and h = 6 the top strip covers x 0 to 8, while the right strip
    // fills column 9 over its whole height.
    g->SetColor(thePressed ? aDark : aLight);
    g->FillRect(0, 0, w - 1, 1);
    g->FillRect(0, 0, 1, h - 1);
    g->SetColor(thePressed ? aLight : aDark);
    g->FillRect(0, h - 1, w, 1);
    g->FillRect(w - 1, 0, 1, h);
    g->SetColor(Color(132, 132, 132));
    if (thePressed) {
        g->FillRect(1, 1, w - 3, 1);
        g->FillRect(1, 1, 1, h - 3);
    } else {
        g->FillRect(1, h - 2, w - 2, 1);
        g->FillRect(w - 2, 1, 1, h - 2);
    }
}

} // namespace

ButtonWidget::ButtonWidget(int theId, ButtonListener* theListener) : mId(theId), mButtonListener(theListener)
{
    // Both label colours start equal, so the colour comparison in LookCanChange stays false until
    // an owner sets them apart.
    mColors.assign(2, Color(0, 0, 0, 255));
}

ButtonWidget::~ButtonWidget()
{
    delete mFont;
}

void ButtonWidget::SetFont(Font* theFont)
{
    delete mFont;
    mFont = theFont != nullptr ? theFont->Duplicate() : nullptr;
}

// The pointer must also be over the button, so one held down with the pointer elsewhere neither
// looks pressed nor sends OnButtonHeld.
bool ButtonWidget::IsButtonDown()
{
    return mIsDown && mIsOver && !mDisabled;
}

bool ButtonWidget::HasLook(int theLook) const
{
    // The arrays here and in DrawLook are indexed by Look, so a new look needs an entry in all
    // four of them and a wider range check.
    static_assert(LOOK_DISABLED == 3);
    const Image* const anImages[4] = {mButtonImage, mOverImage, mDownImage, mDisabledImage};
    const Rect* const aRects[4] = {&mNormalRect, &mOverRect, &mDownRect, &mDisabledRect};
    if (theLook < 0 || theLook > 3)
        return false;
    return anImages[theLook] != nullptr || aRects[theLook]->mWidth != 0;
}

void ButtonWidget::DrawLook(Graphics* g, int theLook, int x, int y)
{
    Image* const anImages[4] = {mButtonImage, mOverImage, mDownImage, mDisabledImage};
    const Rect* const aRects[4] = {&mNormalRect, &mOverRect, &mDownRect, &mDisabledRect};
    if (theLook < 0 || theLook > 3)
        return;
    // Once a rectangle has a width there is no falling back to the look's own image: without
    // mButtonImage nothing is drawn.
    if (aRects[theLook]->mWidth != 0) {
        if (mButtonImage != nullptr)
            g->DrawImage(mButtonImage, x, y, *aRects[theLook]);
    } else if (anImages[theLook] != nullptr) {
        g->DrawImage(anImages[theLook], x, y);
    }
}

bool ButtonWidget::IsPressedLook()
{
    // The inequality works as an exclusive or. A disabled inverted button is never "down" and so
    // shows pressed, which in Draw comes before the disabled look.
    return IsButtonDown() != mInverted;
}

void ButtonWidget::EnsureFont(int thePointSize, int theCharSet)
{
    // Sizes passed here matter only for the first font made; one given through SetFont stays.
    // After SetFont(nullptr) the next draw with a label makes the default again.
    if (mFont != nullptr || mLabel.empty())
        return;
    mFont = new SysFont(AppOf(this), "SansSerif", thePointSize, theCharSet, false, false, false);
}

bool ButtonWidget::LookCanChange()
{
    // A held button counts because its pressed look comes and goes with mIsOver, even when no
    // hovered look or second colour is set.
    return mIsDown || HasLook(LOOK_OVER) || GetColor(1) != GetColor(0);
}

void ButtonWidget::SetDisabled(bool isDisabled)
{
    if (mDisabled == isDisabled)
        return;
    Widget::SetDisabled(isDisabled);
    if (HasLook(LOOK_DISABLED))
        MarkDirty();
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mSkipDraw)
        return;
    EnsureFont(10, 0);
    g->SetFont(mFont);
    const bool isPressed = IsPressedLook();
    const int w = mWidth;
    const int h = mHeight;

    int aLabelX = 0;
    int aLabelY = 0;
    if (mFont != nullptr) {
        const int aLabelWidth = mFont->StringWidth(mLabel);
        const int anAscent = mFont->GetAscent();
        // For a width of 100 and a label 40 wide, x is 30 centred, 60 right-aligned and 0
        // otherwise.
        aLabelX = mLabelJustify == 0 ? (w - aLabelWidth) / 2 : mLabelJustify == 1 ? w - aLabelWidth : 0;
        // With h = 30 and an ascent of 12 this gives (30 - 2 + 12 - 1) / 2 = 19.
        aLabelY = (h - anAscent / 6 + anAscent - 1) / 2;
    }
    auto aDrawLabel = [&](const Color& theColor, int theShift) {
        if (mFont == nullptr || mLabel.empty())
            return;
        g->SetColor(theColor);
        g->DrawString(mLabel, aLabelX + theShift, aLabelY + theShift);
    };

    // Only the normal and pressed images decide this, so a button that has just a hovered or
    // disabled image is still drawn as the plain box.
    if (mButtonImage == nullptr && mDownImage == nullptr) {
        if (!mLabelOnly) {
            g->SetColor(Color(212, 212, 212));
            g->FillRect(0, 0, w, h);
        }
        if (!mLabelOnly)
            DrawPlainEdge(g, w, h, isPressed);
        if (!isPressed)
            aDrawLabel(GetColor(mIsOver ? 1 : 0), 0);
        else
            aDrawLabel(Color(0, 0, 0), 1);
        return;
    }

    // Without a pressed look the hovered or normal one stands in, moved one pixel right and down.
    // The label moves by the same pixel.
    if (isPressed) {
        if (HasLook(LOOK_DOWN))
            DrawLook(g, LOOK_DOWN, 0, 0);
        else if (HasLook(LOOK_OVER))
            DrawLook(g, LOOK_OVER, 1, 1);
        else
            DrawLook(g, LOOK_NORMAL, 1, 1);
        aDrawLabel(GetColor(1), 1);
        return;
    }

    if (mDisabled && HasLook(LOOK_DISABLED)) {
        DrawLook(g, LOOK_DISABLED, 0, 0);
    } else if (mOverAlpha > 0 && HasLook(LOOK_OVER)) {
        if (HasLook(LOOK_NORMAL))
            DrawLook(g, LOOK_NORMAL, 0, 0);
        // The tint is set on a copy, so the colourising does not carry over to g and whatever is
        // drawn with it later. A strength of 0.5 becomes alpha 127.
        Graphics aTinted(*g);
        aTinted.SetColorizeImages(true);
        aTinted.SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
        DrawLook(&aTinted, LOOK_OVER, 0, 0);
    } else if ((mIsOver || mIsDown) && HasLook(LOOK_OVER)) {
        DrawLook(g, LOOK_OVER, 0, 0);
    } else if (HasLook(LOOK_NORMAL)) {
        DrawLook(g, LOOK_NORMAL, 0, 0);
    }
    aDrawLabel(GetColor(mIsOver ? 1 : 0), 0);
}

void ButtonWidget::Update()
{
    Widget::Update();
    if (IsButtonDown() && mButtonListener != nullptr)
        mButtonListener->OnButtonHeld(mId);

    // A button held down with the pointer outside keeps its strength; the fade starts only after
    // the release. From 1 at a speed of 0.25 it takes four steps, and the clamp keeps a last
    // uneven step from going below 0.
    if (!mIsDown && !mIsOver && mOverAlpha > 0) {
        if (mFadeOutSpeed > 0) {
            mOverAlpha -= mFadeOutSpeed;
            if (mOverAlpha < 0)
                mOverAlpha = 0;
        } else {
            mOverAlpha = 0;
        }
        MarkDirty();
    } else if (mIsOver && mFadeInSpeed > 0 && mOverAlpha < 1) {
        mOverAlpha += mFadeInSpeed;
        if (mOverAlpha > 1)
            mOverAlpha = 1;
        MarkDirty();
    }
}

void ButtonWidget::MouseEnter()
{
    Widget::MouseEnter();
    // A strength left over from a running fade-out would otherwise stay, since Update raises it
    // only with a fade-in speed. At 0, Draw shows the hovered look at full strength.
    if (mFadeInSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    if (LookCanChange())
        MarkDirtyWithUnderlay();
    if (!mDisabled && mButtonListener != nullptr)
        mButtonListener->OnButtonEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    Widget::MouseLeave();
    // Without a fade-in the hovered look was shown with the strength at 0, so a fade-out has to be
    // started from 1. A strength between, such as 0.6 from an unfinished fade-in, is kept and
    // falls from there.
    if (mFadeOutSpeed == 0 && mOverAlpha > 0)
        mOverAlpha = 0;
    else if (mFadeOutSpeed > 0 && mOverAlpha == 0)
        mOverAlpha = 1; // fade out from full strength
    if (LookCanChange())
        MarkDirtyWithUnderlay();
    if (!mDisabled && mButtonListener != nullptr)
        mButtonListener->OnButtonLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (!mDisabled && mButtonListener != nullptr)
        mButtonListener->OnButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int x, int y, int theClickCount)
{
    Widget::MouseDown(x, y, theClickCount);
    // A disabled button still passes the press to the base class and redraws; only the listener
    // hears nothing.
    if (!mDisabled && mButtonListener != nullptr)
        mButtonListener->OnButtonDown(mId, theClickCount);
    MarkDirtyWithUnderlay();
}

void ButtonWidget::MouseRelease(int x, int y)
{
    Widget::MouseRelease(x, y);
    // A button without a manager counts as inactive, so its release is not reported.
    const bool isAppActive = mWidgetManager != nullptr && mWidgetManager->mAppHasFocus;
    // The button is still used after this call, so it has to outlive the listener's handling of
    // the release.
    if (mIsOver && !mDisabled && isAppActive && mButtonListener != nullptr)
        mButtonListener->OnButtonRelease(mId);
    MarkDirtyWithUnderlay();
}

} // namespace Quib
