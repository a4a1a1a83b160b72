// Bitmap fonts: active layers, measuring with kerning, and drawing glyphs in draw-order buckets.
#include "framework/graphics/ImageFont.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/FontLayer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/StringUtils.h"

namespace Quib {

// Turns shared font data into drawable text. A font selects the layers that fit its point size and
// tags, scales their glyph sheets where needed, and keeps the result until size, scale or tags
// change; measuring and drawing both refresh it through Prepare. Drawing first lays out the whole
// string, filing one command per character and layer into 256 order slots, and then paints slot by
// slot, so that a low-order layer such as a shadow lies beneath the higher-order glyphs of
// neighbouring characters too. The command pool and the slots are common to all fonts, which is
// why drawing holds gFontLock.
CriticalSection gFontLock;

// Pixel budget for all the sheets one GenerateActiveLayers run may create: 1 << 24 is 16,777,216
// pixels, as much as one sheet of 4096 x 4096.
int64_t ImageFont::mMaxScaledSheetPixels = int64_t(1) << 24;

namespace {

// A scaled glyph sheet wider or higher than this is not made (the layer then draws nothing).
constexpr int64_t kMaxScaledSide = 1 << 16;

// The glyphs of the string being drawn and one list per draw-order slot; used under gFontLock.
// The pool starts at 4096 commands and grows (keeping its size) for longer strings, so no glyph
// is dropped; a deque keeps the commands in place as it grows, so the mNext links stay valid.
std::deque<RenderCommand>& CommandPool()
{
    static std::deque<RenderCommand> aPool(4096);
    return aPool;
}
// First and last command of each slot's linked list; keeping the last makes appending cheap and
// preserves string order. The pointers lead into the pool and are reset at the start of each
// DrawStringEx.
RenderCommand* gOrderHeads[256];
RenderCommand* gOrderTails[256];

// v truncated toward zero and held within int64 (NaN gives 0).
int64_t Truncate(double theValue)
{
    // NaN fails both range comparisons below and would reach the cast, whose result is then
    // undefined, so it is caught first.
    if (std::isnan(theValue))
        return 0;
    // A quarter of the range rather than its end, so that callers can add a few saturated values
    // together without overflowing int64.
    if (theValue >= 9.2e18)
        return std::numeric_limits<int64_t>::max() / 4;
    if (theValue <= -9.2e18)
        return std::numeric_limits<int64_t>::min() / 4;
    return static_cast<int64_t>(theValue);
}

// A metric or position as an int32, saturating.
int32_t ToInt32(int64_t theValue)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(theValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One channel of a glyph's colour: multiplied, added, at most 255 (a negative sum stays).
int32_t GlyphChannel(int32_t theMult, int32_t theColor, int32_t theAdd)
{
    // The product is formed in 64 bits and the division truncates: 128 * 200 / 255 + 10 gives 100
    // + 10 = 110.
    const int64_t aValue = int64_t(theMult) * theColor / 255 + theAdd;
    return ToInt32(std::min<int64_t>(aValue, 255));
}

// The part of theCell of theImage whose pixels are more than faintly opaque; the whole cell when
// the pixels cannot be read, empty when none is. Used only for the drawing observer.
Rect InkedPart(Image* theImage, const Rect& theCell)
{
    auto* aMemory = dynamic_cast<MemoryImage*>(theImage);
    if (aMemory == nullptr)
        return theCell;
    // Clipping to the sheet keeps the row and column indexes below inside the pixel array.
    const Rect aCell = theCell.Intersection(Rect(0, 0, aMemory->mWidth, aMemory->mHeight));
    const uint32_t* aBits = aMemory->GetBits();
    if (aBits == nullptr)
        return theCell;
    // Reversed bounds, so the first counted pixel sets all four. After clipping no x is negative,
    // so aRight still being -1 means that no pixel counted.
    int32_t aLeft = INT32_MAX, aTop = INT32_MAX, aRight = -1, aBottom = -1;
    for (int32_t y = aCell.mY; y < aCell.mY + aCell.mHeight; ++y) {
        const uint32_t* aRow = aBits + size_t(y) * size_t(aMemory->mWidth);
        for (int32_t x = aCell.mX; x < aCell.mX + aCell.mWidth; ++x) {
            // The top byte is alpha; anything under 64 of 255, about a quarter, counts as blank.
            if ((aRow[x] >> 24) < 64)
                continue;
            aLeft = std::min(aLeft, x);
            aRight = std::max(aRight, x);
            aTop = std::min(aTop, y);
            aBottom = std::max(aBottom, y);
        }
    }
    if (aRight < 0)
        return Rect();
    // The bounds are inclusive, hence the + 1: ink in columns 3 to 7 is 5 wide.
    return Rect(aLeft, aTop, aRight - aLeft + 1, aBottom - aTop + 1);
}

} // namespace

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& theOther)
    : mBaseFontLayer(theOther.mBaseFontLayer), mScaledImage(theOther.mScaledImage), mOwnsImage(theOther.mOwnsImage)
{
    std::copy(std::begin(theOther.mScaledCharImageRects), std::end(theOther.mScaledCharImageRects),
              std::begin(mScaledCharImageRects));
    // An owned sheet needs a copy of its own, because each destructor deletes the sheet it owns; a
    // borrowed one is simply shared. The cast holds because GenerateActiveLayers sets mOwnsImage
    // only for a MemoryImage it has just created.
    if (mOwnsImage && mScaledImage != nullptr)
        mScaledImage = new MemoryImage(*static_cast<MemoryImage*>(theOther.mScaledImage));
}

ActiveFontLayer::~ActiveFontLayer()
{
    if (mOwnsImage)
        delete mScaledImage;
}

ImageFont::ImageFont(GraphicsHost* theApp, const std::string& theDescriptorFile)
{
    mFontData = new FontData();
    // The font that loads the data holds the first reference. Copies add theirs, and the last font
    // destroyed deletes the data.
    mFontData->mRefCount = 1;
    mFontData->Load(theApp, theDescriptorFile);
    InitOnce();
}

ImageFont::ImageFont(Image* theImage, const std::string& theMetricsFile)
{
    mFontData = new FontData();
    mFontData->mRefCount = 1;
    mFontData->LoadLegacy(theImage, theMetricsFile);
    InitOnce();
}

// The point size has to be set before the layers are generated, since it both selects them and
// enters Factor. If the data did not initialise, the layer list stays empty, and DrawStringEx then
// draws nothing and reports a width of 0.
void ImageFont::InitOnce()
{
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveLayers();
    mActiveLayersValid = true;
}

// The copy shares the font data but gets its own layer list, including copies of any scaled
// sheets, so either font can change size, scale or tags without disturbing the other. Stale layers
// are not copied; the copy's first Prepare builds them.
ImageFont::ImageFont(const ImageFont& theOther)
    : Font(theOther), mFontData(theOther.mFontData), mPointSize(theOther.mPointSize), mTags(theOther.mTags),
      mActiveLayersValid(theOther.mActiveLayersValid), mScale(theOther.mScale)
{
    ++mFontData->mRefCount;
    if (mActiveLayersValid)
        for (const ActiveFontLayer& aLayer : theOther.mActiveLayerList)
            mActiveLayerList.push_back(aLayer);
}

ImageFont::~ImageFont()
{
    // Active layers point into the font data, so they go before the data can be deleted.
    mActiveLayerList.clear();
    if (--mFontData->mRefCount == 0)
        delete mFontData;
}

Font* ImageFont::Duplicate()
{
    return new ImageFont(*this);
}

// Ratio of wanted size to native size: point size 18 at scale 1.0 on a layer made for 12 gives
// 1.5. A layer with point size 0 has no native size, so mScale alone applies to it, whatever the
// font's point size.
double ImageFont::Factor(const FontLayer& theLayer) const
{
    if (theLayer.mPointSize != 0)
        return mPointSize * mScale / theLayer.mPointSize;
    return mScale;
}

void ImageFont::GenerateActiveLayers()
{
    // Returning before the reset leaves the layer list and metrics as they were.
    if (!mFontData->mInitialized)
        return;
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    GraphicsHost* anApp = mFontData->mApp != nullptr ? mFontData->mApp : gGraphicsHost;

    bool aFirst = true;
    int64_t aPixelsLeft = mMaxScaledSheetPixels;
    for (FontLayer& L : mFontData->mFontLayerList) {
        if (mPointSize < L.mMinPointSize)
            continue;
        // A maximum of -1 means no upper limit. Both limits are inclusive and are compared with
        // the point size before mScale is applied.
        if (L.mMaxPointSize != -1 && mPointSize > L.mMaxPointSize)
            continue;
        // A layer needs all of its required tags and none of its excluded ones. The comparison is
        // exact and mTags holds upper-case text, so a layer's tags match only if they are in upper
        // case too.
        bool aSkip = false;
        for (const std::string& aTag : L.mRequiredTags)
            if (std::find(mTags.begin(), mTags.end(), aTag) == mTags.end())
                aSkip = true;
        for (const std::string& aTag : mTags)
            if (std::find(L.mExcludedTags.begin(), L.mExcludedTags.end(), aTag) != L.mExcludedTags.end())
                aSkip = true;
        if (aSkip)
            continue;

        mActiveLayerList.emplace_back();
        ActiveFontLayer& A = mActiveLayerList.back();
        A.mBaseFontLayer = &L;
        const double F = Factor(L);

        // At native size the layer's own sheet and cells are used as they are. The sheet is only
        // borrowed here, so the active layer must not be marked as its owner.
        if (mScale == 1.0 && (L.mPointSize == 0 || L.mPointSize == mPointSize)) {
            A.mScaledImage = L.mImage;
            for (int c = 0; c < 256; ++c)
                A.mScaledCharImageRects[c] = L.mCharData[c].mImageRect;
        } else {
            // The glyphs side by side along the top edge, in character-code order. A negative
            // scaled size (negative factor) is an empty cell.
            int64_t aWidths[256], aHeights[256];
            int64_t aTotal = 0, aTallest = 0;
            for (int c = 0; c < 256; ++c) {
                const Rect& aCell = L.mCharData[c].mImageRect;
                // Capped at one above the limit: enough for the fit test to reject the layer, yet
                // small enough that 256 widths add up without overflow.
                aWidths[c] = std::clamp<int64_t>(Truncate(aCell.mWidth * F), 0, kMaxScaledSide + 1);
                aHeights[c] = std::clamp<int64_t>(Truncate(aCell.mHeight * F), 0, kMaxScaledSide + 1);
                aTotal += aWidths[c];
                aTallest = std::max(aTallest, aHeights[c]);
            }
            // The side limits are tested before the product, which is therefore at most 2^32. A
            // sheet 4000 wide and 40 high would use 160,000 pixels of the budget. A layer that
            // fails gets no sheet and its glyphs are skipped when drawing, but its metrics and
            // advances still count.
            const bool aFits =
                aTotal <= kMaxScaledSide && aTallest <= kMaxScaledSide && aTotal * aTallest <= aPixelsLeft;
            int64_t anX = 0;
            for (int c = 0; c < 256 && aFits; ++c) {
                // Cells are packed without gaps: widths 5, 0 and 7 start at x = 0, 5 and 5.
                A.mScaledCharImageRects[c] = Rect(int32_t(anX), 0, int32_t(aWidths[c]), int32_t(aHeights[c]));
                anX += aWidths[c];
            }
            if (aFits && L.mImage != nullptr) {
                // The budget is shared, so earlier layers in the list have first claim on it and a
                // later one may be refused.
                aPixelsLeft -= aTotal * aTallest;
                MemoryImage* anImage = new MemoryImage(anApp);
                anImage->Create(int32_t(aTotal), int32_t(aTallest));
                Graphics g(anImage);
                for (int c = 0; c < 256; ++c) {
                    const Rect& aDest = A.mScaledCharImageRects[c];
                    if (aDest.mWidth > 0 && aDest.mHeight > 0)
                        g.DrawImageStretched(L.mImage, aDest, L.mCharData[c].mImageRect);
                }
                anImage->ConvertToPalette();
                A.mScaledImage = anImage;
                A.mOwnsImage = true;
            }
        }

        const int32_t anAscent = ToInt32(Truncate(L.mAscent * F));
        const int32_t aHeight = ToInt32(Truncate(L.mHeight * F));
        const int32_t aPadding = ToInt32(Truncate(L.mAscentPadding * F));
        const int32_t aSpacing = ToInt32(Truncate(L.mLineSpacingOffset * F));
        // The font reports the largest ascent, height and line spacing among its active layers but
        // the smallest ascent padding. The first layer replaces the initial 0 of the last two;
        // otherwise the minimum could never rise above 0 and a negative spacing would be lost.
        mAscent = std::max(mAscent, anAscent);
        mHeight = std::max(mHeight, aHeight);
        mAscentPadding = aFirst ? aPadding : std::min(mAscentPadding, aPadding);
        mLineSpacingOffset = aFirst ? aSpacing : std::max(mLineSpacingOffset, aSpacing);
        aFirst = false;
    }
}

// The setters only clear the flag, so several changes in a row cost one rebuild, made at the next
// measuring or drawing call. Until then mAscent, mHeight and the other metrics hold the values of
// the previous selection.
void ImageFont::Prepare()
{
    if (!mActiveLayersValid) {
        GenerateActiveLayers();
        mActiveLayersValid = true;
    }
}

void ImageFont::SetPointSize(int32_t thePointSize)
{
    mPointSize = thePointSize;
    mActiveLayersValid = false;
}

int32_t ImageFont::GetPointSize()
{
    return mPointSize;
}

void ImageFont::SetScale(double theScale)
{
    mScale = theScale;
    mActiveLayersValid = false;
}

int32_t ImageFont::GetDefaultPointSize()
{
    return mFontData->mDefaultPointSize;
}

bool ImageFont::AddTag(const std::string& theTag)
{
    // Tags are kept once and in upper case, so adding "bold" after "Bold" returns false and does
    // not force a rebuild.
    if (HasTag(theTag))
        return false;
    mTags.push_back(UpperCase(theTag));
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& theTag)
{
    auto aFound = std::find(mTags.begin(), mTags.end(), UpperCase(theTag));
    if (aFound == mTags.end())
        return false;
    mTags.erase(aFound);
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& theTag)
{
    return std::find(mTags.begin(), mTags.end(), UpperCase(theTag)) != mTags.end();
}

std::string ImageFont::GetDefine(const std::string& theName)
{
    DataElement* aValue = mFontData->FindDefine(theName);
    return aValue != nullptr ? FontData::DataElementToText(aValue) : std::string();
}

int32_t ImageFont::CharWidth(char theChar)
{
    // The 0 goes through mCharMap like any other character; kerning and spacing are left out when
    // it maps to 0.
    return CharWidthKern(theChar, 0);
}

int32_t ImageFont::CharWidthKern(char theChar, char thePrevChar)
{
    Prepare();
    const uint8_t c = mFontData->mCharMap[static_cast<uint8_t>(theChar)];
    const uint8_t aPrev = mFontData->mCharMap[static_cast<uint8_t>(thePrevChar)];
    bool aAny = false;
    int64_t aBest = 0;
    for (const ActiveFontLayer& A : mActiveLayerList) {
        const FontLayer& L = *A.mBaseFontLayer;
        const double F = Factor(L);
        // Width and kerning are scaled and truncated separately, as in DrawStringEx. With width
        // 10, kerning -2, spacing 1 and factor 1.5 the result is 15 + Truncate(-1.5) = 14.
        int64_t aWidth = Truncate(L.mCharData[c].mWidth * F);
        if (aPrev != 0)
            aWidth += Truncate((int64_t(L.mCharData[aPrev].mKerningOffsets[c]) + L.mSpacing) * F);
        // The widest layer decides. The first one is taken as it is, so a negative width is not
        // raised to 0.
        aBest = aAny ? std::max(aBest, aWidth) : aWidth;
        aAny = true;
    }
    return ToInt32(aBest);
}

// Prefers the target's lock, then that of the first glyph sheet that has one, and returns null
// when there is none. It looks through all layers of the font data, not just the active ones,
// because the active list may be stale here: Prepare runs later, inside the font lock, and may
// read any newly selected sheet.
CriticalSection* ImageFont::DisplayLockFor(Image* theTarget) const
{
    if (auto* aTarget = dynamic_cast<DDImage*>(theTarget); aTarget != nullptr && aTarget->DisplayLock() != nullptr)
        return aTarget->DisplayLock();
    if (mFontData != nullptr)
        for (const FontLayer& aLayer : mFontData->mFontLayerList)
            if (auto* aSheet = dynamic_cast<DDImage*>(aLayer.mImage);
                aSheet != nullptr && aSheet->DisplayLock() != nullptr)
                return aSheet->DisplayLock();
    return nullptr;
}

int32_t ImageFont::StringWidth(const std::string& theString)
{
    // Each character is measured against the one before it, and the first against 0. The sum is
    // 64-bit and saturates only once, at the end.
    int64_t aWidth = 0;
    char aPrev = 0;
    for (char c : theString) {
        aWidth += CharWidthKern(c, aPrev);
        aPrev = c;
    }
    return ToInt32(aWidth);
}

void ImageFont::DrawString(Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                           const Color& theColor, const Rect& theClipRect)
{
    DrawStringEx(theGraphics, theX, theY, theString, theColor, theClipRect, nullptr, nullptr);
}

void ImageFont::DrawStringEx(Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                             const Color& theColor, const Rect&, std::list<Rect>* theCharRects, int32_t* theWidth)
{
    // One lock order: a display's lock before the font lock. Text drawn on the screen comes here
    // with the display's lock held already (the screen is locked for the whole draw); text drawn
    // into an off-screen picture takes it here, since reading glyphs from a sheet that lives on
    // the display takes it too, and it must not be taken inside the font lock.
    CriticalSectionGuard aDisplayLock(DisplayLockFor(theGraphics->mDestImage));
    // Held to the end of the function, since the slots point into the shared pool until the last
    // glyph is drawn.
    CriticalSectionGuard aLock(&gFontLock);
    std::fill(std::begin(gOrderHeads), std::end(gOrderHeads), nullptr);
    std::fill(std::begin(gOrderTails), std::end(gOrderTails), nullptr);
    if (theCharRects != nullptr)
        theCharRects->clear();
    if (!mFontData->mInitialized) {
        if (theWidth != nullptr)
            *theWidth = 0;
        return;
    }
    Prepare();

    std::deque<RenderCommand>& aPool = CommandPool();
    // Number of commands belonging to this string. Entries from here on are leftovers of earlier
    // strings and are overwritten as they are needed.
    size_t aUsed = 0;
    const uint8_t* aMap = mFontData->mCharMap;
    int64_t aPen = theX;
    for (size_t i = 0; i < theString.size(); ++i) {
        const uint8_t c = aMap[static_cast<uint8_t>(theString[i])];
        // Kerning is looked up towards the following character, where CharWidthKern looks back.
        // The last character gets 0 and so adds neither kerning nor spacing after it.
        const uint8_t aNext = i + 1 < theString.size() ? aMap[static_cast<uint8_t>(theString[i + 1])] : 0;
        bool anAny = false;
        // With no active layer the pen stays where it is.
        int64_t anAdvance = aPen;
        for (const ActiveFontLayer& A : mActiveLayerList) {
            const FontLayer& L = *A.mBaseFontLayer;
            const CharData& CD = L.mCharData[c];
            const double F = Factor(L);
            int64_t dx, dy, w, k = 0;
            // The same sums as the scaled branch, done purely in integers. theY is the baseline:
            // with theY 100, ascent 20, glyph offset 3 and layer offset 0 the cell's top lands at
            // 83.
            if (F == 1.0) {
                dx = aPen + int64_t(CD.mOffset.mX) + L.mOffset.mX;
                dy = int64_t(theY) + CD.mOffset.mY - L.mAscent + L.mOffset.mY;
                w = CD.mWidth;
                if (aNext != 0)
                    k = int64_t(CD.mKerningOffsets[aNext]) + L.mSpacing;
            } else {
                dx = aPen + Truncate((int64_t(CD.mOffset.mX) + L.mOffset.mX) * F);
                // The offsets are combined before scaling, so truncation happens once: ascent 20
                // and glyph offset 3 at factor 1.5 give Truncate(25.5) = 25, and a baseline of 100
                // puts the top at 75.
                dy = theY - Truncate((int64_t(L.mAscent) - CD.mOffset.mY - L.mOffset.mY) * F);
                w = Truncate(CD.mWidth * F);
                if (aNext != 0)
                    k = Truncate((int64_t(CD.mKerningOffsets[aNext]) + L.mSpacing) * F);
            }
            const Color aColor(GlyphChannel(L.mColorMult.mRed, theColor.mRed, L.mColorAdd.mRed),
                               GlyphChannel(L.mColorMult.mGreen, theColor.mGreen, L.mColorAdd.mGreen),
                               GlyphChannel(L.mColorMult.mBlue, theColor.mBlue, L.mColorAdd.mBlue),
                               GlyphChannel(L.mColorMult.mAlpha, theColor.mAlpha, L.mColorAdd.mAlpha));
            // Orders -128 to 127 map to slots 0 to 255, and anything beyond shares the end slots.
            // A character order of 2 on a base order of -1 goes to slot 129.
            const int64_t anOrder = int64_t(CD.mOrder) + L.mBaseOrder;
            const int aSlot = static_cast<int>(std::clamp<int64_t>(anOrder + 128, 0, 255));

            if (aUsed == aPool.size())
                aPool.emplace_back();
            RenderCommand& aCommand = aPool[aUsed++];
            const Rect& aCell = A.mScaledCharImageRects[c];
            aCommand.mImage = A.mScaledImage;
            aCommand.mDest = Point(ToInt32(dx), ToInt32(dy));
            aCommand.mSrcRect = aCell;
            aCommand.mDrawMode = L.mDrawMode;
            aCommand.mColor = aColor;
            aCommand.mNext = nullptr;
            if (gOrderTails[aSlot] != nullptr)
                gOrderTails[aSlot]->mNext = &aCommand;
            else
                gOrderHeads[aSlot] = &aCommand;
            gOrderTails[aSlot] = &aCommand;
            // One rectangle per character and active layer, so the list can be longer than the
            // string. The positions are the caller's coordinates, without the context's
            // translation.
            if (theCharRects != nullptr)
                theCharRects->push_back(Rect(ToInt32(dx), ToInt32(dy), aCell.mWidth, aCell.mHeight));

            // The layer that reaches furthest moves the pen for all of them. The first candidate
            // replaces the starting value outright, so a negative advance can move the pen back.
            const int64_t aCandidate = aPen + w + k;
            anAdvance = anAny ? std::max(anAdvance, aCandidate) : aCandidate;
            anAny = true;
        }
        // Saturate so that absurd widths cannot overflow the pen over a long string.
        aPen = std::clamp<int64_t>(anAdvance, std::numeric_limits<int32_t>::min() * int64_t(4),
                                   std::numeric_limits<int32_t>::max() * int64_t(4));
    }
    // This is the distance the pen travelled, not the extent of the ink; a glyph's cell may reach
    // beyond it.
    if (theWidth != nullptr)
        *theWidth = ToInt32(aPen - theX);
    if (DrawObserver* anObserver = Graphics::GetDrawObserver()) {
        // The union of the glyphs' inked pixels (their cells' where the pixels cannot be read), where
        // the context will put them.
        int64_t aLeft = 0, aTop = 0, aRight = 0, aBottom = 0;
        bool anyCell = false;
        for (size_t i = 0; i < aUsed; ++i) {
            const RenderCommand& aCommand = aPool[i];
            if (aCommand.mImage == nullptr || aCommand.mSrcRect.mWidth <= 0 || aCommand.mSrcRect.mHeight <= 0)
                continue;
            const Rect anInk = InkedPart(aCommand.mImage, aCommand.mSrcRect);
            if (anInk.mWidth <= 0)
                continue;
            // Carries the ink from sheet coordinates to the destination: a cell at x = 200 with
            // ink from 203, drawn at 50, has its ink at 53.
            const int64_t x = int64_t(aCommand.mDest.mX) + anInk.mX - aCommand.mSrcRect.mX;
            const int64_t y = int64_t(aCommand.mDest.mY) + anInk.mY - aCommand.mSrcRect.mY;
            aLeft = anyCell ? std::min(aLeft, x) : x;
            aTop = anyCell ? std::min(aTop, y) : y;
            aRight = anyCell ? std::max(aRight, x + anInk.mWidth) : x + anInk.mWidth;
            aBottom = anyCell ? std::max(aBottom, y + anInk.mHeight) : y + anInk.mHeight;
            anyCell = true;
        }
        if (anyCell) {
            const int64_t aDx = int64_t(theGraphics->mTransX), aDy = int64_t(theGraphics->mTransY);
            const Rect anInk(ToInt32(aLeft + aDx), ToInt32(aTop + aDy), ToInt32(aRight - aLeft),
                             ToInt32(aBottom - aTop));
            anObserver->TextDrawn(theGraphics->mDestImage, theString, anInk, theGraphics->mClipRect, theColor);
        }
    }

    // The context's colour and colorize flag are borrowed for the glyphs and put back at the end,
    // so the caller's later drawing is unaffected.
    const Color anOldColor = theGraphics->mColor;
    const bool anOldColorize = theGraphics->mColorizeImages;
    theGraphics->mColorizeImages = true;
    for (int aSlot = 0; aSlot < 256; ++aSlot) {
        // Low slots are painted first and end up underneath. Within a slot the commands run in
        // string order and, for one character, in layer order.
        for (RenderCommand* aCommand = gOrderHeads[aSlot]; aCommand != nullptr; aCommand = aCommand->mNext) {
            if (aCommand->mImage == nullptr)
                continue;
            // A layer mode of -1 means the layer has none of its own and the context's applies.
            // The mode is restored after each glyph so that the next such layer sees the caller's
            // mode and not the previous layer's.
            const int32_t anOldMode = theGraphics->mDrawMode;
            if (aCommand->mDrawMode != -1)
                theGraphics->mDrawMode = aCommand->mDrawMode;
            theGraphics->mColor = aCommand->mColor;
            theGraphics->DrawImagePart(aCommand->mImage, aCommand->mDest.mX, aCommand->mDest.mY, aCommand->mSrcRect);
            theGraphics->mDrawMode = anOldMode;
        }
    }
    theGraphics->mColor = anOldColor;
    theGraphics->mColorizeImages = anOldColorize;
}

} // namespace Quib
