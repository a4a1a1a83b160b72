// The drawing context: translation, clipping and tint before each image operation.
#include "framework/graphics/Graphics.h"

#include <algorithm>
#include <utility>

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"

namespace Quib {

namespace {

// The shared empty destination of contexts made on a null image: 0x0, so everything clips away.
Image* EmptyImage()
{
    // Built on first use and kept until the program ends; every context made on a null image
    // shares this one object.
    static Image anEmpty;
    return &anEmpty;
}

// True when theRect is a non-empty part of theImage: the float, rotated and stretched draws read
// their source rectangle as given, so one reaching outside the image would read past its pixels.
bool InsideSource(const Rect& theRect, const Image* theImage)
{
    // The sums are widened to 64 bits so a huge position cannot wrap round: mX 2147483647 with
    // width 1 gives 2147483648, which exceeds the image width and is refused.
    return theRect.mX >= 0 && theRect.mY >= 0 && theRect.mWidth > 0 && theRect.mHeight > 0 &&
           int64_t(theRect.mX) + theRect.mWidth <= theImage->mWidth &&
           int64_t(theRect.mY) + theRect.mHeight <= theImage->mHeight;
}

// int32 sum that saturates instead of overflowing.
int32_t SaturatingAdd(int32_t theA, int32_t theB)
{
    // Widening one operand makes the whole sum 64-bit before it is clamped, so INT32_MAX + 1 stays
    // INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(theA) + theB, INT32_MIN, INT32_MAX));
}

// Cuts the segment (a1, b1)-(a2, b2) to theLow <= a <= theHigh - 1 along its coordinate a, moving
// b along the line; the ends come out ordered by a. False when nothing of it is left.
bool ClipLineAxis(double& a1, double& b1, double& a2, double& b2, double theLow, double theHigh)
{
    // With the ends ordered by a, only the first can need moving up to theLow and only the second
    // down to the upper limit.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 < theLow) {
        if (a2 < theLow)
            return false;
        // Here a1 < theLow <= a2, so the divisor is above zero. b1 has to move before a1, because
        // the slope and the distance use the old a1. For (-10, 0)-(10, 20) and theLow 0, b1
        // becomes 0 + 20 / 20 * 10 = 10, then a1 becomes 0.
        b1 += (b2 - b1) / (a2 - a1) * (theLow - a1);
        a1 = theLow;
    }
    if (a2 >= theHigh) {
        if (a1 >= theHigh)
            return false;
        // a1 < theHigh <= a2 rules out a zero divisor. The slope may come from an end already cut
        // above, which still lies on the same line. Continuing that example with theHigh 6, b2
        // becomes 20 + 10 / 10 * (5 - 10) = 15 and a2 becomes 5.
        b2 += (b2 - b1) / (a2 - a1) * (theHigh - 1 - a2);
        a2 = theHigh - 1;
    }
    return true;
}

} // namespace

DrawObserver* Graphics::sDrawObserver = nullptr;

DrawObserver* Graphics::SetDrawObserver(DrawObserver* theObserver)
{
    // Handing back the previous observer lets a caller put it back when done.
    return std::exchange(sDrawObserver, theObserver);
}

Graphics::Graphics(Image* theDestImage) : mDestImage(theDestImage != nullptr ? theDestImage : EmptyImage())
{
    // Reads mDestImage, not the parameter, which may be null. Since ClipRect only intersects, this
    // first rectangle bounds every clip later made through it.
    mClipRect = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
}

Graphics::~Graphics() = default;

Graphics* Graphics::Create() const
{
    // The copy points at the same destination image and font, and changes to its clip, translation
    // or colour leave this context alone.
    return new Graphics(*this);
}

const Color& Graphics::CurrentTint() const
{
    // The flag affects image draws only; fills, lines and text pass mColor whatever its value.
    return mColorizeImages ? mColor : Color::White;
}

int32_t Graphics::TransX(int32_t theX) const
{
    // The sum is made in double because a float cannot hold every integer above 16777216. With a
    // translation of -10.5, theX 10 gives -0.5, which truncates to 0.
    return Blend::TruncateToInt32(double(theX) + double(mTransX));
}

int32_t Graphics::TransY(int32_t theY) const
{
    return Blend::TruncateToInt32(double(theY) + double(mTransY));
}

void Graphics::Translate(int32_t theX, int32_t theY)
{
    mTransX = static_cast<float>(double(mTransX) + theX);
    mTransY = static_cast<float>(double(mTransY) + theY);
}

void Graphics::ClipRect(int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight)
{
    // The rectangle is translated now and stored in destination coordinates, so a later Translate
    // does not shift it. After Translate(10, 10) on a 100x100 image, clipping to (0, 0, 50, 50)
    // leaves (10, 10, 50, 50).
    mClipRect = mClipRect.Intersection(Rect(TransX(theX), TransY(theY), theWidth, theHeight));
}

void Graphics::ClipRect(const Rect& theRect)
{
    ClipRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

void Graphics::FillRect(int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight)
{
    if (mColor.mAlpha == 0)
        return;
    const Rect aRect = Rect(TransX(theX), TransY(theY), theWidth, theHeight).Intersection(mClipRect);
    mDestImage->FillRect(aRect, mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& theRect)
{
    FillRect(theRect.mX, theRect.mY, theRect.mWidth, theRect.mHeight);
}

void Graphics::DrawRect(int32_t theX, int32_t theY, int32_t theWidth, int32_t theHeight)
{
    if (mColor.mAlpha == 0)
        return;
    const int32_t x = TransX(theX), y = TransY(theY);
    // The outline includes its far column and row, so it covers one more each way: at x 5 with
    // width 10 it touches columns 5 to 15, which is 11.
    const Rect anOuter(x, y, SaturatingAdd(theWidth, 1), SaturatingAdd(theHeight, 1));
    // If the intersection changes nothing, the whole outline is visible and can go to the image in
    // one call, which is given no clip.
    if (anOuter.Intersection(mClipRect) == anOuter) {
        mDestImage->DrawRect(Rect(x, y, theWidth, theHeight), mColor, mDrawMode);
        return;
    }
    // A partly hidden outline becomes four strips, each clipped by FillRect, which also
    // translates, so the untranslated position is passed. Top and bottom take the corners and the
    // sides fill only the rows between, so with both sizes at least 1 no pixel is blended twice.
    // Height 5 gives full rows 0 and 5 and sides on rows 1 to 4.
    FillRect(theX, theY, SaturatingAdd(theWidth, 1), 1);
    FillRect(theX, SaturatingAdd(theY, theHeight), SaturatingAdd(theWidth, 1), 1);
    FillRect(theX, SaturatingAdd(theY, 1), 1, SaturatingAdd(theHeight, -1));
    FillRect(SaturatingAdd(theX, theWidth), SaturatingAdd(theY, 1), 1, SaturatingAdd(theHeight, -1));
}

void Graphics::DrawLine(int32_t theX1, int32_t theY1, int32_t theX2, int32_t theY2)
{
    // Lines keep the fraction of the translation instead of going through TransX and TransY.
    double x1 = double(theX1) + mTransX, y1 = double(theY1) + mTransY;
    double x2 = double(theX2) + mTransX, y2 = double(theY2) + mTransY;
    const double L = mClipRect.mX, R = double(mClipRect.mX) + mClipRect.mWidth;
    const double T = mClipRect.mY, B = double(mClipRect.mY) + mClipRect.mHeight;
    // The second call swaps the roles of x and y and works on the segment the first one shortened.
    // Either call may exchange the ends, so the drawing direction is not kept.
    if (!ClipLineAxis(x1, y1, x2, y2, L, R) || !ClipLineAxis(y1, x1, y2, x2, T, B))
        return;
    mDestImage->DrawLine(x1, y1, x2, y2, mColor, mDrawMode);
}

void Graphics::DrawImage(Image* theImage, int32_t theX, int32_t theY)
{
    if (theImage == nullptr)
        return;
    // Reported before the clip test, so the observer also hears of a picture that the clip hides
    // entirely.
    if (sDrawObserver != nullptr && mDrawMode == DRAW_NORMAL)
        sDrawObserver->ImageDrawn(mDestImage, theImage, Point(TransX(theX), TransY(theY)),
                                  Rect(0, 0, theImage->mWidth, theImage->mHeight));
    const int32_t x = TransX(theX), y = TransY(theY);
    const Rect aDest = Rect(x, y, theImage->mWidth, theImage->mHeight).Intersection(mClipRect);
    if (aDest.mWidth < 1 || aDest.mHeight < 1)
        return;
    // The source starts as far in as the clip cut off: a 20 pixel wide image at x -5 with a clip
    // from 0 is drawn at 0 from source column 5, 15 wide.
    mDestImage->Blt(theImage, aDest.mX, aDest.mY, Rect(aDest.mX - x, aDest.mY - y, aDest.mWidth, aDest.mHeight),
                    CurrentTint(), mDrawMode);
}

void Graphics::DrawImage(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect)
{
    if (sDrawObserver != nullptr && theImage != nullptr && mDrawMode == DRAW_NORMAL)
        sDrawObserver->ImageDrawn(mDestImage, theImage, Point(TransX(theX), TransY(theY)), theSrcRect);
    DrawImagePart(theImage, theX, theY, theSrcRect);
}

void Graphics::DrawImagePart(Image* theImage, int32_t theX, int32_t theY, const Rect& theSrcRect)
{
    if (theImage == nullptr)
        return;
    // A source reaching past any edge draws nothing (the right and bottom as ever; the left and
    // top too, where a negative position would read before the pixels).
    if (int64_t(theSrcRect.mX) + theSrcRect.mWidth > theImage->mWidth ||
        int64_t(theSrcRect.mY) + theSrcRect.mHeight > theImage->mHeight || theSrcRect.mX < 0 || theSrcRect.mY < 0)
        return;
    const int32_t x = TransX(theX), y = TransY(theY);
    const Rect aDest = Rect(x, y, theSrcRect.mWidth, theSrcRect.mHeight).Intersection(mClipRect);
    if (aDest.mWidth < 1 || aDest.mHeight < 1)
        return;
    // The cut is added to the part's own origin: a part starting at source column 32 and landing 5
    // pixels left of the clip is read from column 37.
    mDestImage->Blt(theImage, aDest.mX, aDest.mY,
                    Rect(theSrcRect.mX + aDest.mX - x, theSrcRect.mY + aDest.mY - y, aDest.mWidth, aDest.mHeight),
                    CurrentTint(), mDrawMode);
}

void Graphics::DrawImageF(Image* theImage, float theX, float theY)
{
    if (theImage == nullptr)
        return;
    DrawImageF(theImage, theX, theY, Rect(0, 0, theImage->mWidth, theImage->mHeight));
}

void Graphics::DrawImageF(Image* theImage, float theX, float theY, const Rect& theSrcRect)
{
    if (theImage == nullptr || !InsideSource(theSrcRect, theImage))
        return;
    // The position keeps its fraction, and clipping is left to BltF, which receives mClipRect.
    mDestImage->BltF(theImage, static_cast<float>(double(theX) + mTransX), static_cast<float>(double(theY) + mTransY),
                     theSrcRect, mClipRect, CurrentTint(), mDrawMode);
}

void Graphics::DrawImageStretched(Image* theImage, const Rect& theDestRect, const Rect& theSrcRect)
{
    if (theImage == nullptr || !InsideSource(theSrcRect, theImage))
        return;
    // The destination is passed uncut beside the clip, because shortening it here would change the
    // scale.
    const Rect aDest(TransX(theDestRect.mX), TransY(theDestRect.mY), theDestRect.mWidth, theDestRect.mHeight);
    mDestImage->StretchBlt(theImage, aDest, theSrcRect, mClipRect, CurrentTint(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageRotatedF(Image* theImage, float theX, float theY, double theAngle, int32_t theCenterX,
                                 int32_t theCenterY, const Rect* theSrcRect)
{
    if (theImage == nullptr)
        return;
    const Rect aSrc = theSrcRect != nullptr ? *theSrcRect : Rect(0, 0, theImage->mWidth, theImage->mHeight);
    if (!InsideSource(aSrc, theImage))
        return;
    mDestImage->BltRotated(theImage, static_cast<float>(double(theX) + mTransX),
                           static_cast<float>(double(theY) + mTransY), aSrc, mClipRect, CurrentTint(), mDrawMode,
                           theAngle, theCenterX, theCenterY);
}

void Graphics::DrawImageRotatedF(Image* theImage, float theX, float theY, double theAngle, const Rect* theSrcRect)
{
    if (theImage == nullptr)
        return;
    // The null test above is needed because the sizes are read here; the source rectangle itself
    // is checked by the overload called below. A width of 15 puts the centre at 7.
    const int32_t aWidth = theSrcRect != nullptr ? theSrcRect->mWidth : theImage->mWidth;
    const int32_t aHeight = theSrcRect != nullptr ? theSrcRect->mHeight : theImage->mHeight;
    DrawImageRotatedF(theImage, theX, theY, theAngle, aWidth / 2, aHeight / 2, theSrcRect);
}

void Graphics::DrawImageRotated(Image* theImage, int32_t theX, int32_t theY, double theAngle, int32_t theCenterX,
                                int32_t theCenterY, const Rect* theSrcRect)
{
    DrawImageRotatedF(theImage, static_cast<float>(theX), static_cast<float>(theY), theAngle, theCenterX, theCenterY,
                      theSrcRect);
}

void Graphics::DrawImageRotated(Image* theImage, int32_t theX, int32_t theY, double theAngle, const Rect* theSrcRect)
{
    DrawImageRotatedF(theImage, static_cast<float>(theX), static_cast<float>(theY), theAngle, theSrcRect);
}

void Graphics::DrawImageBox(const Rect& theSrcRect, const Rect& theDestRect, Image* theImage)
{
    if (theImage == nullptr)
        return;
    const Rect& S = theSrcRect;
    const Rect& D = theDestRect;
    // Rounding leftovers go to the middle piece: a source 10 wide splits into 3, 4 and 3.
    const int32_t cw = S.mWidth / 3, ch = S.mHeight / 3;
    const int32_t mw = S.mWidth - 2 * cw, mh = S.mHeight - 2 * ch;
    // A source without a middle piece (narrower or lower than 1 pixel) cannot be tiled: nothing.
    if (mw < 1 || mh < 1)
        return;
    // The box is reported once as a whole; its pieces go through DrawImagePart, which reports
    // nothing.
    if (sDrawObserver != nullptr)
        sDrawObserver->BoxDrawn(mDestImage, Rect(TransX(D.mX), TransY(D.mY), D.mWidth, D.mHeight));

    DrawImagePart(theImage, D.mX, D.mY, Rect(S.mX, S.mY, cw, ch));
    DrawImagePart(theImage, D.mX + D.mWidth - cw, D.mY, Rect(S.mX + cw + mw, S.mY, cw, ch));
    DrawImagePart(theImage, D.mX, D.mY + D.mHeight - ch, Rect(S.mX, S.mY + ch + mh, cw, ch));
    DrawImagePart(theImage, D.mX + D.mWidth - cw, D.mY + D.mHeight - ch, Rect(S.mX + cw + mw, S.mY + ch + mh, cw, ch));

    // Tile counts round up so the last one covers the remainder. With cw 3, mw 4 and a destination
    // 17 wide, the span is 11 and n is 14 / 4 = 3: tiles start at 3, 7 and 11, and the last is cut
    // at 14. The test above keeps mw and mh from being zero here.
    const int32_t n = (D.mWidth - 2 * cw + mw - 1) / mw;
    const int32_t m = (D.mHeight - 2 * ch + mh - 1) / mh;
    {
        // Each group draws through a copy with a narrower clip, which cuts the last tile and keeps
        // it off the corners, while this context's own clip stays as it was.
        Graphics anEdges(*this);
        anEdges.ClipRect(D.mX + cw, D.mY, D.mWidth - 2 * cw, D.mHeight);
        for (int32_t i = 0; i < n; ++i) {
            anEdges.DrawImagePart(theImage, D.mX + cw + i * mw, D.mY, Rect(S.mX + cw, S.mY, mw, ch));
            anEdges.DrawImagePart(theImage, D.mX + cw + i * mw, D.mY + D.mHeight - ch,
                                  Rect(S.mX + cw, S.mY + ch + mh, mw, ch));
        }
    }
    {
        // Full width here, but only the rows between the corners.
        Graphics aSides(*this);
        aSides.ClipRect(D.mX, D.mY + ch, D.mWidth, D.mHeight - 2 * ch);
        for (int32_t j = 0; j < m; ++j) {
            aSides.DrawImagePart(theImage, D.mX, D.mY + ch + j * mh, Rect(S.mX, S.mY + ch, cw, mh));
            aSides.DrawImagePart(theImage, D.mX + D.mWidth - cw, D.mY + ch + j * mh,
                                 Rect(S.mX + cw + mw, S.mY + ch, cw, mh));
        }
    }
    {
        // Clipped on both axes, since tiles may overrun to the right and at the bottom.
        Graphics aCentre(*this);
        aCentre.ClipRect(D.mX + cw, D.mY + ch, D.mWidth - 2 * cw, D.mHeight - 2 * ch);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < m; ++j)
                aCentre.DrawImagePart(theImage, D.mX + cw + i * mw, D.mY + ch + j * mh,
                                      Rect(S.mX + cw, S.mY + ch, mw, mh));
    }
}

void Graphics::DrawImageBox(const Rect& theDestRect, Image* theImage)
{
    if (theImage == nullptr)
        return;
    DrawImageBox(Rect(0, 0, theImage->mWidth, theImage->mHeight), theDestRect, theImage);
}

void Graphics::DrawString(const std::string& theText, int32_t theX, int32_t theY)
{
    if (mFont != nullptr)
        mFont->DrawString(this, theX, theY, theText, mColor, mClipRect);
}

int32_t Graphics::StringWidth(const std::string& theText)
{
    return mFont != nullptr ? mFont->StringWidth(theText) : 0;
}

} // namespace Quib
