// The push button: an id, a label and up to four looks (normal, hovered, pressed, disabled) from
// images or parts of one image, or a grey bevelled box when it has no images.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/Rect.h"
#include "framework/widgets/Widget.h"

namespace Quib {

class Font;
class Image;

// Reports to its ButtonListener (nothing while disabled); OnButtonRelease is the activation: the
// release of a button pressed on it while the pointer is over it and the window is active.
// Colours: 0 the label, 1 the label while hovered (and on image buttons while pressed).
class ButtonWidget : public Widget {
public:
    int32_t mId;
    std::string mLabel;
    int32_t mLabelJustify = 0;     // 0 centred, 1 right-aligned, else left-aligned
    Font* mFont = nullptr;         // owned; made on first draw when a label needs one
    Image* mButtonImage = nullptr; // normal look; also the sheet the rectangles cut from
    Image* mOverImage = nullptr;
    Image* mDownImage = nullptr;
    Image* mDisabledImage = nullptr;
    // Parts of mButtonImage for the four looks; a width of 0 means unset. A set rectangle wins
    // over the look's own image.
    Rect mNormalRect;
    Rect mOverRect;
    Rect mDownRect;
    Rect mDisabledRect;
    bool mInverted = false;          // pressed look when not pressed and the other way round
    bool mSkipDraw = false;          // draws nothing, still takes clicks
    bool mLabelOnly = false;         // plain look: the label without face and bevel
    ButtonListener* mButtonListener; // not owned; may be null
    double mOverAlpha = 0.0;         // strength 0..1 of the hovered look laid over the normal one
    double mFadeOutSpeed = 0.0;      // per update step while neither hovered nor pressed
    double mFadeInSpeed = 0.0;       // per update step while hovered

    // The four looks, in the order of the image fields and rectangles.
    enum Look { LOOK_NORMAL = 0, LOOK_OVER = 1, LOOK_DOWN = 2, LOOK_DISABLED = 3 };

    ButtonWidget(int theId, ButtonListener* theListener);
    ~ButtonWidget() override;

    // ---- Added virtual operations (after the widget's) -------------------------------------------
    // Keeps a duplicate of theFont (the caller keeps theFont); null drops the owned font.
    virtual void SetFont(Font* theFont);
    // mIsDown and mIsOver and not mDisabled.
    virtual bool IsButtonDown();

    // ---- Overrides --------------------------------------------------------------------------------
    void SetDisabled(bool isDisabled) override;
    void Draw(Graphics* g) override;
    void Update() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int theClickCount) override;
    void MouseRelease(int x, int y) override;

    // ---- Helpers for subclasses -----------------------------------------------------------------
    // The look has an image or a rectangle of mButtonImage.
    bool HasLook(int theLook) const;
    // Draws the look at (x, y): the rectangle of mButtonImage when it has a width, else its image.
    void DrawLook(Graphics* g, int theLook, int x, int y);
    // Shown pressed: IsButtonDown(), inverted by mInverted.
    bool IsPressedLook();
    // Makes the default "SansSerif" system font when there is a label and no font.
    void EnsureFont(int thePointSize, int theCharSet);

protected:
    // The hovered or pressed look may differ from the normal one, so entering or leaving redraws.
    bool LookCanChange();
};

} // namespace Quib
