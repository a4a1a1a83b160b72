// System fonts over FreeType faces, drawn through the display's surface access.
#include "framework/graphics/SysFont.h"

#include <atomic>
#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "platform/DebugOutput.h"

namespace Quib {

namespace {

// Ties a system font's name, size and style to a FreeType face and draws text with it through one
// process-wide surface access. Each draw loads that pointer once, so its BeginText and EndText
// reach the same object even if another is installed in between. Measuring uses only the face and
// works with no access installed.
std::atomic<SysFontSurfaceAccess*> gSurfaceAccess{nullptr};

// A float position truncated toward zero, held within int32.
int32_t TruncatePosition(double theValue)
{
    // NaN fails both range tests below, so it is caught first; casting a double that int32 cannot
    // hold is undefined behaviour.
    if (std::isnan(theValue))
        return 0;
    if (theValue >= 2147483647.0)
        return INT32_MAX;
    if (theValue <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(theValue);
}

} // namespace

SysFont::SysFont(GraphicsHost* theApp, const std::string& theFace, int thePointSize, int theCharSet, bool theBold,
                 bool theItalic, bool theUnderline)
    : mFace(theFace), mLogHeight(SysFontHeightForPoints(thePointSize)), mCharSet(theCharSet), mBold(theBold),
      mItalic(theItalic), mUnderline(theUnderline), mApp(theApp)
{
    MakeFace();
}

SysFont::SysFont(const SysFont& theOther)
    : Font(theOther), mFace(theOther.mFace), mLogHeight(theOther.mLogHeight), mCharSet(theOther.mCharSet),
      mBold(theOther.mBold), mItalic(theOther.mItalic), mUnderline(theOther.mUnderline), mApp(theOther.mApp)
{
    // The owned face cannot be shared, so the copy builds its own from the same name, height and
    // style.
    MakeFace();
    // MakeFace has just set both from the face; the source's values replace them, so metrics
    // changed on the source carry over to the copy.
    mHeight = theOther.mHeight;
    mAscent = theOther.mAscent;
}

SysFont::~SysFont() = default;

void SysFont::MakeFace()
{
    const std::string aFile = SysFontFilePath(mFace, mBold, mItalic);
    if (aFile.empty())
        Platform::DebugOutput("No font file installed for the system font \"" + mFace + "\"\n");
    // Made even for an empty path, so StringWidth and DrawString can use mFontFace without a null
    // test.
    mFontFace = std::make_unique<SysFontFace>(aFile, mLogHeight);
    mAscent = mFontFace->GetAscent();
    mHeight = mFontFace->GetAscent() + mFontFace->GetDescent();
}

Font* SysFont::Duplicate()
{
    return new SysFont(*this);
}

int32_t SysFont::StringWidth(const std::string& theString)
{
    return mFontFace->MeasureText(theString);
}

void SysFont::DrawString(Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                         const Color& theColor, const Rect& theClipRect)
{
    // Surface images come with the display; until it installs its access nothing can take
    // system text, and a draw onto anything else is a no-op by contract.
    SysFontSurfaceAccess* anAccess = gSurfaceAccess.load();
    if (anAccess == nullptr || theGraphics == nullptr)
        return;
    Image* anImage = theGraphics->mDestImage;
    SysFontTarget aTarget;
    if (!anAccess->BeginText(anImage, &aTarget))
        return;
    const int32_t aLeft = TruncatePosition(double(theX) + theGraphics->mTransX);
    // Truncated once, after the translation: y 20, ascent 12 and translation 0.5 give 9.5, so top
    // 9.
    const int32_t aTop = TruncatePosition((double(theY) - mAscent + 1) + theGraphics->mTransY);
    mFontFace->DrawText(aTarget, aLeft, aTop, theString, theColor, theClipRect, mUnderline);
    // Runs before EndText, and only for draws that BeginText accepted.
    if (DrawObserver* anObserver = Graphics::GetDrawObserver())
        anObserver->TextDrawn(anImage, theString, Rect(aLeft, aTop, StringWidth(theString), mHeight), theClipRect,
                              theColor);
    anAccess->EndText(anImage);
}

SysFontSurfaceAccess* SysFont::SetSurfaceAccess(SysFontSurfaceAccess* theAccess)
{
    return gSurfaceAccess.exchange(theAccess);
}

} // namespace Quib
