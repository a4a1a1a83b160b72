// A layout check of one drawn frame: the drawing context tells it where every text, nine-part box
// and widget went, and it names what a player would see as broken: a text outside the window, out
// of the control or across the edge of the panel it belongs to, or over another text; a caption
// hanging off the picture it is written on (its plate: the last picture drawn under it, such as
// a bar or a plaque); a button reaching more than 3 pixels off the window. A text cut by a clip on
// purpose (a scrolling scroll) is no fault.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"

namespace TourTest {

class LayoutCheck : public Quib::DrawObserver {
public:
    struct TextMark {
        std::string mText;
        Quib::Rect mInk;  // the glyphs' cells
        Quib::Rect mClip; // the clip in force
        int mWidget;      // index into mWidgets, -1 outside any
        int mOrder;       // drawing order among texts and boxes
    };
    struct BoxMark {
        Quib::Rect mBox;
        int mWidget;
        int mOrder;
    };
    struct WidgetMark {
        Quib::Rect mBounds;
        bool mIsButton;
    };
    struct PictureMark {
        Quib::Rect mPlace; // where the drawn part of the picture went
        Quib::Rect mBody;  // its pixels more opaque than not, in the same coordinates; empty if none
        int mWidget;
        int mOrder;
    };

    LayoutCheck(Quib::WidgetManager* theManager, int theWidth, int theHeight)
        : mManager(theManager), mWindow(0, 0, theWidth, theHeight)
    {
        mPrevious = Quib::Graphics::SetDrawObserver(this);
    }
    ~LayoutCheck() override { Quib::Graphics::SetDrawObserver(mPrevious); }
    LayoutCheck(const LayoutCheck&) = delete;
    LayoutCheck& operator=(const LayoutCheck&) = delete;

    void TextDrawn(const Quib::Image* theDest, const std::string& theText, const Quib::Rect& theInk,
                   const Quib::Rect& theClip, const Quib::Color& theColor) override
    {
        if (!OnScreen(theDest) || theColor.mAlpha == 0 || theText.find_first_not_of(' ') == std::string::npos)
            return;
        mTexts.push_back({theText, theInk, theClip, Current(), mOrder++});
    }
    void BoxDrawn(const Quib::Image* theDest, const Quib::Rect& theBox) override
    {
        if (OnScreen(theDest))
            mBoxes.push_back({theBox, Current(), mOrder++});
    }
    void WidgetBegun(const Quib::Image* theDest, const Quib::Rect& theBounds, bool theIsButton) override
    {
        if (!OnScreen(theDest))
            return;
        mStack.push_back(int(mWidgets.size()));
        mWidgets.push_back({theBounds, theIsButton});
    }
    void WidgetEnded(const Quib::Image* theDest) override
    {
        if (OnScreen(theDest) && !mStack.empty())
            mStack.pop_back();
    }
    void ImageDrawn(const Quib::Image* theDest, const Quib::Image* theImage, const Quib::Point& theAt,
                    const Quib::Rect& theSource) override
    {
        if (!OnScreen(theDest) || theSource.mWidth <= 0 || theSource.mHeight <= 0)
            return;
        const Quib::Rect aBody = Body(theImage, theSource);
        mPictures.push_back({Quib::Rect(theAt.mX, theAt.mY, theSource.mWidth, theSource.mHeight),
                             Quib::Rect(theAt.mX + aBody.mX - theSource.mX, theAt.mY + aBody.mY - theSource.mY,
                                        aBody.mWidth, aBody.mHeight),
                             Current(), mOrder++});
    }

    // What is wrong with the frame, one line each; empty when it is right.
    std::vector<std::string> Problems() const
    {
        std::vector<std::string> aProblems;
        for (const WidgetMark& aWidget : mWidgets)
            if (aWidget.mIsButton && aWidget.mBounds.mWidth > 0 && aWidget.mBounds.mHeight > 0 &&
                !Inside(aWidget.mBounds, ButtonReach()))
                aProblems.push_back("a button at " + Describe(aWidget.mBounds) + " lies partly outside the window");
        for (size_t i = 0; i < mTexts.size(); ++i) {
            const TextMark& aText = mTexts[i];
            const Quib::Rect aSeen = Visible(aText);
            if (Empty(aSeen))
                continue;
            const std::string aName = "\"" + aText.mText + "\" at " + Describe(aText.mInk);
            if (!Inside(aText.mInk, mWindow)) {
                aProblems.push_back(aName + " leaves the window");
                continue;
            }
            if (aText.mWidget >= 0 && !Inside(aText.mInk, mWidgets[size_t(aText.mWidget)].mBounds)) {
                aProblems.push_back(aName + " leaves its control at " +
                                    Describe(mWidgets[size_t(aText.mWidget)].mBounds));
                continue;
            }
            // The picture it is written on holds it whole: a caption on a bar, a label on a plaque.
            if (const PictureMark* aPlate = Plate(aText); aPlate != nullptr && !Inside(aText.mInk, aPlate->mBody)) {
                aProblems.push_back(aName + " hangs off the picture it is written on, whose body is at " +
                                    Describe(aPlate->mBody));
                continue;
            }
            // A panel of the same widget that the text starts in holds it whole.
            for (const BoxMark& aBox : mBoxes) {
                if (aBox.mWidget != aText.mWidget || aBox.mOrder > aText.mOrder)
                    continue;
                if (!Empty(aText.mInk.Intersection(aBox.mBox)) && !Inside(aText.mInk, aBox.mBox) &&
                    !Inside(aBox.mBox, aText.mInk)) {
                    aProblems.push_back(aName + " runs over the edge of the panel at " + Describe(aBox.mBox));
                    break;
                }
            }
        }
        for (size_t i = 0; i < mTexts.size(); ++i) {
            for (size_t j = i + 1; j < mTexts.size(); ++j) {
                const TextMark& A = mTexts[i];
                const TextMark& B = mTexts[j];
                const Quib::Rect aShared = Visible(A).Intersection(Visible(B));
                if (aShared.mWidth < kSlack || aShared.mHeight < kSlack)
                    continue;
                // A shadow or a glow: the same words a few pixels apart.
                if (A.mText == B.mText && std::abs(A.mInk.mX - B.mInk.mX) <= 3 && std::abs(A.mInk.mY - B.mInk.mY) <= 3)
                    continue;
                if (HiddenBetween(A, B))
                    continue;
                aProblems.push_back("\"" + B.mText + "\" at " + Describe(B.mInk) + " is drawn over \"" + A.mText +
                                    "\" at " + Describe(A.mInk));
            }
        }
        return aProblems;
    }

    std::vector<TextMark> mTexts;
    std::vector<BoxMark> mBoxes;
    std::vector<WidgetMark> mWidgets;
    std::vector<PictureMark> mPictures;

private:
    // Boxes of inked pixels, not the pixels: the descenders of one line and the ascenders of the
    // next, set close, share up to three rows of their boxes without touching. Thinner overlaps
    // are no text over text.
    static constexpr int kSlack = 4;

    bool OnScreen(const Quib::Image* theDest) const
    {
        return theDest == mManager->mScreenImage ||
               (mManager->mOverlayCache != nullptr && theDest == mManager->mOverlayCache);
    }
    int Current() const { return mStack.empty() ? -1 : mStack.back(); }

    // The part of theSource whose pixels have more than half alpha, in the picture's coordinates.
    Quib::Rect Body(const Quib::Image* theImage, const Quib::Rect& theSource)
    {
        auto aKey = std::make_tuple(theImage, theSource.mX, theSource.mY, theSource.mWidth, theSource.mHeight);
        if (auto aFound = mBodies.find(aKey); aFound != mBodies.end())
            return aFound->second;
        Quib::Rect aBody(theSource.mX, theSource.mY, 0, 0);
        auto* aPicture = dynamic_cast<Quib::MemoryImage*>(const_cast<Quib::Image*>(theImage));
        if (aPicture != nullptr && theSource.mX >= 0 && theSource.mY >= 0 &&
            theSource.mX + theSource.mWidth <= aPicture->mWidth &&
            theSource.mY + theSource.mHeight <= aPicture->mHeight) {
            const uint32_t* aBits = aPicture->GetBits();
            int aLeft = theSource.mX + theSource.mWidth, aTop = theSource.mY + theSource.mHeight, aRight = -1,
                aBottom = -1;
            for (int y = theSource.mY; y < theSource.mY + theSource.mHeight; ++y)
                for (int x = theSource.mX; x < theSource.mX + theSource.mWidth; ++x)
                    if ((aBits[size_t(y) * size_t(aPicture->mWidth) + size_t(x)] >> 24) > 128) {
                        aLeft = std::min(aLeft, x);
                        aRight = std::max(aRight, x);
                        aTop = std::min(aTop, y);
                        aBottom = std::max(aBottom, y);
                    }
            if (aRight >= 0)
                aBody = Quib::Rect(aLeft, aTop, aRight - aLeft + 1, aBottom - aTop + 1);
        } else {
            aBody = theSource; // a picture without pixels to look at counts as solid
        }
        mBodies[aKey] = aBody;
        return aBody;
    }
    // The picture a text is written on: the last one drawn before it, in its widget, whose body
    // lies under the text across at least kSlack columns, with no panel drawn between them under
    // the text; null when none.
    const PictureMark* Plate(const TextMark& theText) const
    {
        const PictureMark* aPlate = nullptr;
        for (const PictureMark& aPicture : mPictures) {
            if (aPicture.mOrder > theText.mOrder)
                break;
            const Quib::Rect aShared = theText.mInk.Intersection(aPicture.mBody);
            if (aPicture.mWidget == theText.mWidget && aShared.mWidth >= kSlack && aShared.mHeight >= 1)
                aPlate = &aPicture;
        }
        // A panel drawn over the picture and under the text is what the text is written on.
        for (const BoxMark& aBox : mBoxes)
            if (aPlate != nullptr && aBox.mOrder > aPlate->mOrder && aBox.mOrder < theText.mOrder &&
                !Empty(aBox.mBox.Intersection(theText.mInk)))
                return nullptr;
        return aPlate;
    }

    static bool Empty(const Quib::Rect& theRect) { return theRect.mWidth <= 0 || theRect.mHeight <= 0; }
    // The back plaques stand 3 pixels above the window and CONTINUE of the completion screen 1 pixel
    // below it: their pictures keep those rows empty. A button reaching further is cut.
    static constexpr int kButtonOverhang = 3;
    Quib::Rect ButtonReach() const
    {
        return Quib::Rect(mWindow.mX - kButtonOverhang, mWindow.mY - kButtonOverhang,
                          mWindow.mWidth + 2 * kButtonOverhang, mWindow.mHeight + 2 * kButtonOverhang);
    }

    static bool Inside(const Quib::Rect& theInner, const Quib::Rect& theOuter)
    {
        return theInner.mX >= theOuter.mX && theInner.mY >= theOuter.mY &&
               theInner.mX + theInner.mWidth <= theOuter.mX + theOuter.mWidth &&
               theInner.mY + theInner.mHeight <= theOuter.mY + theOuter.mHeight;
    }
    Quib::Rect Visible(const TextMark& theText) const
    {
        return theText.mInk.Intersection(theText.mClip).Intersection(mWindow);
    }
    // A box drawn after the first text and before the second that covers the first: a dialog over a
    // screen hides the screen's words, and its own are no text over text.
    bool HiddenBetween(const TextMark& theFirst, const TextMark& theSecond) const
    {
        for (const BoxMark& aBox : mBoxes)
            if (aBox.mOrder > theFirst.mOrder && aBox.mOrder < theSecond.mOrder && Inside(Visible(theFirst), aBox.mBox))
                return true;
        return false;
    }
    static std::string Describe(const Quib::Rect& theRect)
    {
        return "(" + std::to_string(theRect.mX) + "," + std::to_string(theRect.mY) + " " +
               std::to_string(theRect.mWidth) + "x" + std::to_string(theRect.mHeight) + ")";
    }

    Quib::WidgetManager* mManager;
    Quib::Rect mWindow;
    Quib::DrawObserver* mPrevious = nullptr;
    std::vector<int> mStack;
    std::map<std::tuple<const Quib::Image*, int, int, int, int>, Quib::Rect> mBodies;
    int mOrder = 0;
};

} // namespace TourTest
