// The 3D device on the window's SDL renderer.
#include "platform/sdl/SdlDevice3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform {

namespace {

// Texture layouts and SDL's names for them, in one table.
struct LayoutFormat {
    TextureLayout mLayout;
    uint32_t mFormat;
};
// CreateTexture can make just the layouts listed here, since it finds its SDL format through this
// table.
const LayoutFormat kLayoutFormats[] = {
    {TextureLayout::Argb8888(), SDL_PIXELFORMAT_ARGB8888},
    {TextureLayout::Argb4444(), SDL_PIXELFORMAT_ARGB4444},
    {TextureLayout::Rgb565(), SDL_PIXELFORMAT_RGB565},
};

// A layout matches only as a whole. The unknown format is the "not found" answer, which
// CreateTexture turns into Unsupported.
uint32_t SdlFormatOf(const TextureLayout& theLayout)
{
    for (const LayoutFormat& anEntry : kLayoutFormats) {
        if (anEntry.mLayout == theLayout)
            return anEntry.mFormat;
    }
    return SDL_PIXELFORMAT_UNKNOWN;
}

// Each cast keeps the low 8 bits after the shift: 0x80FF4020 gives red 255, green 64, blue 32 and
// alpha 128.
SDL_Color ColorOf(uint32_t theArgb)
{
    return SDL_Color{uint8_t(theArgb >> 16), uint8_t(theArgb >> 8), uint8_t(theArgb), uint8_t(theArgb >> 24)};
}

// The driver's own words for the card, where the renderer runs on OpenGL (or OpenGL ES) and its
// context is the current one. GL is not linked: the two entry points come through SDL.
constexpr unsigned kGlVendor = 0x1F00;
constexpr unsigned kGlRenderer = 0x1F01;
constexpr unsigned kGlDedicatedVideoMemoryNvx = 0x9047; // in KB
constexpr unsigned kGlTextureFreeMemoryAti = 0x87FC;    // four values in KB, the first the total free
constexpr int kGlxRendererVideoMemoryMesa = 0x8187;     // in MB

// Needs a current GL context, which Info checks before calling. Gives an empty string when the
// entry point or the text is missing, so the caller can leave that part out.
std::string GlString(unsigned theName)
{
    using GetString = const unsigned char* (*)(unsigned);
    auto aGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (aGetString == nullptr)
        return std::string();
    const unsigned char* aText = aGetString(theName);
    return aText != nullptr ? std::string(reinterpret_cast<const char*>(aText)) : std::string();
}

// Asks up to three sources in turn and takes the first positive answer, in bytes; 0 means that
// none told. The values are widened to 64 bits before they are multiplied: 8388608 KB are 8 GB,
// which 32 bits cannot hold.
uint64_t GlVideoMemory()
{
    using GetIntegerv = void (*)(unsigned, int*);
    auto aGetInteger = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    if (aGetInteger != nullptr && SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) {
        int aKb = 0;
        aGetInteger(kGlDedicatedVideoMemoryNvx, &aKb);
        if (aKb > 0)
            return uint64_t(aKb) * 1024;
    }
    // This source tells the free memory, not the size of the card, so the figure can change
    // between calls.
    if (aGetInteger != nullptr && SDL_GL_ExtensionSupported("GL_ATI_meminfo")) {
        int aValues[4] = {};
        aGetInteger(kGlTextureFreeMemoryAti, aValues);
        if (aValues[0] > 0)
            return uint64_t(aValues[0]) * 1024;
    }
    // Mesa's drivers answer through GLX; without a current GLX context the call says no.
    const char* aDriver = SDL_GetCurrentVideoDriver();
    if (aDriver != nullptr && std::strcmp(aDriver, "x11") == 0) {
        using QueryInteger = int (*)(int, unsigned*);
        auto aQuery = reinterpret_cast<QueryInteger>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
        unsigned aMb = 0;
        if (aQuery != nullptr && aQuery(kGlxRendererVideoMemoryMesa, &aMb) != 0 && aMb > 0)
            return uint64_t(aMb) * 1024 * 1024;
    }
    return 0;
}

// In bytes, the longest description that Info hands out.
constexpr size_t kMaxDescription = 255;

} // namespace

// The constructing thread counts as the owner until Attach names the one that has the renderer.
SdlDevice3D::SdlDevice3D() : mOwner(std::this_thread::get_id()) { }

SdlDevice3D::~SdlDevice3D()
{
    Detach(false);
}

// Makes the calling thread the owner: from then on ReleaseTexture destroys at once on this thread
// and queues on others. The device still answers NotOpen to drawing until OpenTarget has made a
// target, and a loss noted by Detach stays in force until then too.
void SdlDevice3D::Attach(SDL_Window* theWindow, SDL_Renderer* theRenderer)
{
    mWindow = theWindow;
    mRenderer = theRenderer;
    mOwner = std::this_thread::get_id();
}

// Must run while the renderer still exists, because the textures are destroyed through it. The
// window becomes the render target again before the device's own target goes away. DropAll comes
// before mRenderer is cleared, since without a renderer it makes no SDL calls and only forgets the
// textures. Once set, mLost survives further calls, whatever theLost says.
void SdlDevice3D::Detach(bool theLost)
{
    if (mRenderer != nullptr && mInScene)
        SDL_SetRenderTarget(mRenderer, nullptr);
    mInScene = false;
    DropAll();
    mRenderer = nullptr;
    mWindow = nullptr;
    mLost = mLost || theLost;
}

// Call it right after the SDL call that failed: SDL keeps one error text per thread, and a later
// failure replaces it.
SurfaceResult SdlDevice3D::FailWith(SurfaceResult theResult)
{
    mLastError = SDL_GetError();
    return theResult;
}

// The loss is tested first because a lost device has no renderer either; in the other order the
// caller would hear NotOpen and not learn that its textures are gone.
SurfaceResult SdlDevice3D::Ready() const
{
    if (mLost)
        return SurfaceResult::SurfaceLost;
    if (mRenderer == nullptr || mTarget == nullptr)
        return SurfaceResult::NotOpen;
    return SurfaceResult::Ok;
}

// Runs on the owner thread, at the start and end of a scene. The list is swapped out so that the
// lock is not held while SDL destroys textures, and other threads can go on queueing.
void SdlDevice3D::ReleasePending()
{
    std::vector<TextureHandle> aPending;
    {
        std::lock_guard<std::mutex> aLock(mPendingMutex);
        aPending.swap(mPendingReleases);
    }
    for (TextureHandle aHandle : aPending)
        ReleaseTexture(aHandle);
}

// Forgets the target and every texture, so all handles given out before become invalid. Queued
// releases are dropped as well, since their textures are destroyed here anyway. Callers leave the
// scene first, so that the target is not destroyed while it is being drawn to.
void SdlDevice3D::DropAll()
{
    {
        std::lock_guard<std::mutex> aLock(mPendingMutex);
        mPendingReleases.clear();
    }
    for (auto& anEntry : mTextures) {
        if (mRenderer != nullptr && anEntry.second.mTexture != nullptr)
            SDL_DestroyTexture(anEntry.second.mTexture);
    }
    mTextures.clear();
    mCurrentTexture = 0;
    if (mRenderer != nullptr && mTarget != nullptr)
        SDL_DestroyTexture(mTarget);
    mTarget = nullptr;
    mTargetWidth = mTargetHeight = 0;
}

Device3DInfo SdlDevice3D::Info()
{
    Device3DInfo anInfo;
    SDL_RendererInfo aRenderer{};
    // Without a renderer the answer is a default Device3DInfo, not an error.
    if (mRenderer == nullptr || SDL_GetRendererInfo(mRenderer, &aRenderer) != 0)
        return anInfo;
    anInfo.mRenderer = aRenderer.name != nullptr ? aRenderer.name : "";
    anInfo.mHardware = (aRenderer.flags & SDL_RENDERER_ACCELERATED) != 0;
    anInfo.mMaxTextureWidth = aRenderer.max_texture_width;
    anInfo.mMaxTextureHeight = aRenderer.max_texture_height;
    for (uint32_t i = 0; i < aRenderer.num_texture_formats; ++i) {
        int aBits = 0;
        uint32_t r = 0, g = 0, b = 0, a = 0;
        // FOURCC formats (YUV) have no channel masks and cannot be told as a TextureLayout.
        if (SDL_ISPIXELFORMAT_FOURCC(aRenderer.texture_formats[i]) ||
            SDL_PixelFormatEnumToMasks(aRenderer.texture_formats[i], &aBits, &r, &g, &b, &a) != SDL_TRUE)
            continue;
        TextureLayout aLayout{int32_t(SDL_BYTESPERPIXEL(aRenderer.texture_formats[i]) * 8), a, r, g, b, false};
        // Keeps the renderer's order and lists a layout once, even if two formats come out alike.
        if (std::find(anInfo.mTextureLayouts.begin(), anInfo.mTextureLayouts.end(), aLayout) ==
            anInfo.mTextureLayouts.end())
            anInfo.mTextureLayouts.push_back(aLayout);
    }
    std::string aCard;
    // The prefix test also takes "opengles" and "opengles2". The GL calls answer for whatever
    // context is current, so it must be the one of this window; otherwise the description is just
    // the renderer's name.
    if (anInfo.mRenderer.rfind("opengl", 0) == 0 && SDL_GL_GetCurrentContext() != nullptr &&
        SDL_GL_GetCurrentWindow() == mWindow) {
        aCard = GlString(kGlRenderer);
        const std::string aVendor = GlString(kGlVendor);
        // Renderer and vendor are joined with a comma only when both are there: "X" and "Y" give
        // "X, Y", and a vendor alone gives "Y".
        if (!aVendor.empty())
            aCard += (aCard.empty() ? "" : ", ") + aVendor;
        anInfo.mVideoMemoryBytes = GlVideoMemory();
    }
    anInfo.mDescription = aCard.empty() ? anInfo.mRenderer : aCard + " (" + anInfo.mRenderer + ")";
    // Driver texts are outside input: keep them printable and short.
    for (char& aChar : anInfo.mDescription) {
        // The cast matters where char is signed: bytes from 128 up would be negative and be
        // blanked along with the control characters.
        if (static_cast<unsigned char>(aChar) < 32 || aChar == 127)
            aChar = ' ';
    }
    if (anInfo.mDescription.size() > kMaxDescription)
        anInfo.mDescription.resize(kMaxDescription);
    return anInfo;
}

// Starts the device afresh, also after a loss: this is the one place that clears mLost. All
// textures go with the old target, so callers create theirs after this call and again after each
// reopening. Bad sizes are refused before anything is dropped, but if SDL cannot make the new
// target the old one is already gone.
SurfaceResult SdlDevice3D::OpenTarget(int32_t theWidth, int32_t theHeight)
{
    if (mRenderer == nullptr)
        return SurfaceResult::NotOpen;
    if (theWidth < 1 || theHeight < 1 || theWidth > 16384 || theHeight > 16384)
        return SurfaceResult::InvalidParams;
    if (mInScene)
        SDL_SetRenderTarget(mRenderer, nullptr);
    mInScene = false;
    DropAll();
    mLost = false;
    mTarget = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, theWidth, theHeight);
    if (mTarget == nullptr)
        return FailWith(SurfaceResult::OutOfMemory);
    // Where the target is copied, its pixels replace what lies below; their alpha is not blended.
    SDL_SetTextureBlendMode(mTarget, SDL_BLENDMODE_NONE);
    mTargetWidth = theWidth;
    mTargetHeight = theHeight;
    return SurfaceResult::Ok;
}

// The renderer stays attached, so OpenTarget may follow without another Attach. A loss is not
// cleared here.
void SdlDevice3D::CloseTarget()
{
    if (mRenderer != nullptr && mInScene)
        SDL_SetRenderTarget(mRenderer, nullptr);
    mInScene = false;
    DropAll();
}

// A second call inside a scene is harmless: it carries out waiting releases and answers Ok. If the
// target cannot be set, the scene does not count as begun, and DrawPrimitive refuses to draw.
SurfaceResult SdlDevice3D::BeginScene()
{
    const SurfaceResult aReady = Ready();
    if (aReady != SurfaceResult::Ok)
        return aReady;
    ReleasePending();
    if (mInScene)
        return SurfaceResult::Ok;
    if (SDL_SetRenderTarget(mRenderer, mTarget) != 0)
        return FailWith(SurfaceResult::Failed);
    mInScene = true;
    return SurfaceResult::Ok;
}

SurfaceResult SdlDevice3D::EndScene()
{
    // Without a running scene this is no error, except that a loss in the meantime is reported.
    // Detach has then already put the render target back.
    if (mRenderer == nullptr || !mInScene) {
        mInScene = false;
        return mLost ? SurfaceResult::SurfaceLost : SurfaceResult::Ok;
    }
    mInScene = false;
    // Back to the window, which shows the 2D frames through the same renderer.
    const int aResult = SDL_SetRenderTarget(mRenderer, nullptr);
    ReleasePending();
    return aResult == 0 ? SurfaceResult::Ok : FailWith(SurfaceResult::Failed);
}

// Works inside and outside a scene: the target is set for the clear if it is not current, and the
// earlier one is put back. The draw blend mode stays at none afterwards, which is why the drawing
// methods set theirs again each time.
SurfaceResult SdlDevice3D::Clear(uint32_t theArgb)
{
    const SurfaceResult aReady = Ready();
    if (aReady != SurfaceResult::Ok)
        return aReady;
    SDL_Texture* aBefore = SDL_GetRenderTarget(mRenderer);
    if (aBefore != mTarget && SDL_SetRenderTarget(mRenderer, mTarget) != 0)
        return FailWith(SurfaceResult::Failed);
    const SDL_Color aColor = ColorOf(theArgb);
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(mRenderer, aColor.r, aColor.g, aColor.b, aColor.a);
    const int aResult = SDL_RenderClear(mRenderer);
    if (aBefore != mTarget)
        SDL_SetRenderTarget(mRenderer, aBefore);
    return aResult == 0 ? SurfaceResult::Ok : FailWith(SurfaceResult::Failed);
}

// Needs a renderer but no target. The handle is set to 0 first, so on every failure the caller
// holds "no texture" and not an old value.
SurfaceResult SdlDevice3D::CreateTexture(int32_t theWidth, int32_t theHeight, const TextureLayout& theLayout,
                                         TextureHandle* theTexture)
{
    *theTexture = 0;
    if (mLost)
        return SurfaceResult::SurfaceLost;
    if (mRenderer == nullptr)
        return SurfaceResult::NotOpen;
    if (theWidth < 1 || theHeight < 1 || theWidth > 16384 || theHeight > 16384)
        return SurfaceResult::InvalidParams;
    const uint32_t aFormat = SdlFormatOf(theLayout);
    if (aFormat == SDL_PIXELFORMAT_UNKNOWN)
        return SurfaceResult::Unsupported;
    Texture aTexture;
    aTexture.mTexture = SDL_CreateTexture(mRenderer, aFormat, SDL_TEXTUREACCESS_STREAMING, theWidth, theHeight);
    if (aTexture.mTexture == nullptr)
        return FailWith(SurfaceResult::OutOfMemory);
    aTexture.mWidth = theWidth;
    aTexture.mHeight = theHeight;
    const TextureHandle aHandle = mNextTexture++;
    // 0 stands for "no texture" and is skipped when the counter wraps. DropAll does not reset the
    // counter, so a handle from before a reopening does not soon name a new texture.
    if (mNextTexture == 0)
        mNextTexture = 1;
    mTextures[aHandle] = aTexture;
    *theTexture = aHandle;
    return SurfaceResult::Ok;
}

// Locks the whole texture for writing. SDL does not promise that the memory holds the earlier
// picture, so the caller must fill all of it. While locked, the texture can be neither locked
// again nor drawn with (SurfaceBusy). On failure theLock is left as it was.
SurfaceResult SdlDevice3D::LockTexture(TextureHandle theTexture, SurfaceLock* theLock)
{
    if (mLost)
        return SurfaceResult::SurfaceLost;
    auto anIt = mTextures.find(theTexture);
    if (anIt == mTextures.end())
        return SurfaceResult::InvalidParams;
    Texture& aTexture = anIt->second;
    if (aTexture.mLocked)
        return SurfaceResult::SurfaceBusy;
    void* aPixels = nullptr;
    int aPitch = 0;
    if (SDL_LockTexture(aTexture.mTexture, nullptr, &aPixels, &aPitch) != 0)
        return FailWith(SurfaceResult::Failed);
    aTexture.mLocked = true;
    uint32_t aFormat = 0;
    SDL_QueryTexture(aTexture.mTexture, &aFormat, nullptr, nullptr, nullptr);
    *theLock = SurfaceLock();
    theLock->mBits = static_cast<uint8_t*>(aPixels);
    // In bytes, and possibly more than width times pixel size, so rows must be stepped by it.
    theLock->mPitch = aPitch;
    theLock->mWidth = aTexture.mWidth;
    theLock->mHeight = aTexture.mHeight;
    int aBits = 0;
    uint32_t r = 0, g = 0, b = 0, a = 0;
    // The channel masks come from the texture's own format, so the caller writes pixels as that
    // format wants them.
    if (SDL_PixelFormatEnumToMasks(aFormat, &aBits, &r, &g, &b, &a) == SDL_TRUE)
        theLock->mFormat = PixelFormat{int32_t(SDL_BYTESPERPIXEL(aFormat) * 8), r, g, b};
    return SurfaceResult::Ok;
}

SurfaceResult SdlDevice3D::UnlockTexture(TextureHandle theTexture)
{
    auto anIt = mTextures.find(theTexture);
    // After a loss the table is empty and any handle fails the search; mLost tells that case from
    // a wrong handle.
    if (anIt == mTextures.end())
        return mLost ? SurfaceResult::SurfaceLost : SurfaceResult::InvalidParams;
    if (!anIt->second.mLocked)
        return SurfaceResult::NotLocked;
    // SDL takes over the written pixels here; until then a draw with this texture is refused.
    SDL_UnlockTexture(anIt->second.mTexture);
    anIt->second.mLocked = false;
    return SurfaceResult::Ok;
}

// May be called from any thread. SDL's renderer calls belong on the owner thread, so others only
// queue the handle and the texture lives on until the next BeginScene or EndScene. Releasing 0 or
// an unknown handle does nothing, so a handle that DropAll has made invalid can still be released.
void SdlDevice3D::ReleaseTexture(TextureHandle theTexture)
{
    if (theTexture == 0)
        return;
    if (std::this_thread::get_id() != mOwner) {
        std::lock_guard<std::mutex> aLock(mPendingMutex);
        mPendingReleases.push_back(theTexture);
        return;
    }
    auto anIt = mTextures.find(theTexture);
    if (anIt == mTextures.end())
        return;
    if (mRenderer != nullptr && anIt->second.mTexture != nullptr)
        SDL_DestroyTexture(anIt->second.mTexture);
    mTextures.erase(anIt);
    // Later draws are then untextured; a stale handle would make DrawPrimitive fail with
    // InvalidParams.
    if (mCurrentTexture == theTexture)
        mCurrentTexture = 0;
}

// SDL's renderers know no palette textures.
SurfaceResult SdlDevice3D::CreatePalette(const uint32_t*, PaletteHandle* thePalette)
{
    *thePalette = 0;
    return SurfaceResult::Unsupported;
}

SurfaceResult SdlDevice3D::SetTexturePalette(TextureHandle, PaletteHandle)
{
    return SurfaceResult::Unsupported;
}

// CreatePalette gives out no handles, so there is nothing to free.
void SdlDevice3D::ReleasePalette(PaletteHandle) { }

// Only notes the handle, with 0 for untextured drawing; DrawPrimitive looks it up again and
// applies blend and filter to it.
SurfaceResult SdlDevice3D::SetTexture(TextureHandle theTexture)
{
    if (mLost)
        return SurfaceResult::SurfaceLost;
    if (theTexture != 0 && mTextures.count(theTexture) == 0)
        return SurfaceResult::InvalidParams;
    mCurrentTexture = theTexture;
    return SurfaceResult::Ok;
}

SDL_BlendMode SdlDevice3D::BlendMode() const
{
    switch (mBlend) {
    case Blend3D::Off:
        return SDL_BLENDMODE_NONE;
    case Blend3D::Normal:
        return SDL_BLENDMODE_BLEND;
    // Adds the colour weighted by its alpha: 200 at alpha 128 adds about 100, where AddOne adds
    // the full 200.
    case Blend3D::Additive:
        return SDL_BLENDMODE_ADD;
    case Blend3D::AddOne:
        // The colour added whole; the target's alpha kept.
        return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                          SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    }
    return SDL_BLENDMODE_BLEND;
}

// Tries the blend on the renderer at once, so a refusal shows here and not in the middle of a
// scene. After a refusal the earlier blend stays in force for the next draws.
SurfaceResult SdlDevice3D::SetBlend(Blend3D theBlend)
{
    if (mLost)
        return SurfaceResult::SurfaceLost;
    if (mRenderer == nullptr)
        return SurfaceResult::NotOpen;
    const Blend3D aBefore = mBlend;
    mBlend = theBlend;
    // The renderer refuses a blend it cannot do (SDL's software renderer has no custom blends).
    if (SDL_SetRenderDrawBlendMode(mRenderer, BlendMode()) != 0) {
        mBlend = aBefore;
        return FailWith(SurfaceResult::Unsupported);
    }
    return SurfaceResult::Ok;
}

SurfaceResult SdlDevice3D::SetFilter(bool theLinear)
{
    if (mLost)
        return SurfaceResult::SurfaceLost;
    // Takes effect at the next textured DrawPrimitive, which sets the scale mode on the texture.
    mLinear = theLinear;
    return SurfaceResult::Ok;
}

// An upright rectangle of whole texels drawn as a strip (top-left, bottom-left, top-right,
// bottom-right) goes through the renderer's copy, which maps texels to pixels exactly on every
// renderer (SDL's software triangles step through textures a little short).
bool SdlDevice3D::DrawQuadShortcut(Texture* theTexture, const Vertex3D* v)
{
    // True means that the quad is done, false that the caller must draw it as triangles. A failed
    // SDL call also gives false, so the triangles get a try then too.
    auto aSame = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
    // Left and right edges must be upright, top and bottom level, and the texture coordinates must
    // run along with them. Mirrored quads pass; turned or slanted ones do not.
    if (!aSame(v[0].mX, v[1].mX) || !aSame(v[2].mX, v[3].mX) || !aSame(v[0].mY, v[2].mY) || !aSame(v[1].mY, v[3].mY) ||
        !aSame(v[0].mU, v[1].mU) || !aSame(v[2].mU, v[3].mU) || !aSame(v[0].mV, v[2].mV) || !aSame(v[1].mV, v[3].mV))
        return false;
    // The copy tints the whole rectangle with a single colour, so shaded corners need triangles.
    if (v[0].mColor != v[1].mColor || v[0].mColor != v[2].mColor || v[0].mColor != v[3].mColor)
        return false;
    const float aWidth = v[2].mX - v[0].mX;
    const float aHeight = v[1].mY - v[0].mY;
    if (aWidth == 0.0f || aHeight == 0.0f)
        return true; // covers nothing
    // Vertices name pixel centres at whole numbers, SDL counts from pixel edges, hence the half. A
    // quad from -0.5 to 63.5 becomes 0 with a width of 64 and covers pixels 0 to 63.
    const SDL_FRect aDest{std::min(v[0].mX, v[2].mX) + 0.5f, std::min(v[0].mY, v[1].mY) + 0.5f, std::fabs(aWidth),
                          std::fabs(aHeight)};
    const SDL_Color aColor = ColorOf(v[0].mColor);
    if (theTexture == nullptr) {
        SDL_SetRenderDrawBlendMode(mRenderer, BlendMode());
        SDL_SetRenderDrawColor(mRenderer, aColor.r, aColor.g, aColor.b, aColor.a);
        return SDL_RenderFillRectF(mRenderer, &aDest) == 0;
    }
    // From fractions of the texture to texels: 0.25 to 0.75 of a width of 64 gives 16 to 48. The
    // smaller end comes first, as a source rectangle has no direction; the flips below restore it.
    const float u0 = std::min(v[0].mU, v[2].mU) * float(theTexture->mWidth);
    const float u1 = std::max(v[0].mU, v[2].mU) * float(theTexture->mWidth);
    const float v0 = std::min(v[0].mV, v[1].mV) * float(theTexture->mHeight);
    const float v1 = std::max(v[0].mV, v[1].mV) * float(theTexture->mHeight);
    auto aWhole = [](float a) { return std::fabs(a - std::round(a)) < 1e-3f; };
    // The source rectangle holds whole numbers only, so a quad that starts or ends within a texel
    // is left to the triangles. The tolerance takes up float rounding.
    if (!aWhole(u0) || !aWhole(u1) || !aWhole(v0) || !aWhole(v1))
        return false;
    const SDL_Rect aSource{int(std::lround(u0)), int(std::lround(v0)), int(std::lround(u1 - u0)),
                           int(std::lround(v1 - v0))};
    if (aSource.w <= 0 || aSource.h <= 0)
        return false;
    int aFlip = SDL_FLIP_NONE;
    // Negative when u falls while x rises: x from 0 to 10 with u from 1 to 0 gives -10, a mirrored
    // picture. If both run backwards the product is positive and no flip is needed.
    if ((v[2].mX - v[0].mX) * (v[2].mU - v[0].mU) < 0.0f)
        aFlip |= SDL_FLIP_HORIZONTAL;
    if ((v[1].mY - v[0].mY) * (v[1].mV - v[0].mV) < 0.0f)
        aFlip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureColorMod(theTexture->mTexture, aColor.r, aColor.g, aColor.b);
    SDL_SetTextureAlphaMod(theTexture->mTexture, aColor.a);
    const int aResult = aFlip == SDL_FLIP_NONE ? SDL_RenderCopyF(mRenderer, theTexture->mTexture, &aSource, &aDest)
                                               : SDL_RenderCopyExF(mRenderer, theTexture->mTexture, &aSource, &aDest,
                                                                   0.0, nullptr, SDL_RendererFlip(aFlip));
    // The tint belongs to the texture, not to the draw; reset, it cannot colour later uses.
    SDL_SetTextureColorMod(theTexture->mTexture, 255, 255, 255);
    SDL_SetTextureAlphaMod(theTexture->mTexture, 255);
    return aResult == 0;
}

// Expects the even count that DrawPrimitive has checked. Each pair of vertices is a line of its
// own in the colour of the first; the second one's colour is not used. After a failure the lines
// before it stay drawn.
SurfaceResult SdlDevice3D::DrawLines(const Vertex3D* theVertices, int32_t theCount)
{
    // Lines are untextured; SDL's line calls take pixel indices and find the centres themselves.
    SDL_SetRenderDrawBlendMode(mRenderer, BlendMode());
    for (int32_t i = 0; i + 1 < theCount; i += 2) {
        const SDL_Color aColor = ColorOf(theVertices[i].mColor);
        SDL_SetRenderDrawColor(mRenderer, aColor.r, aColor.g, aColor.b, aColor.a);
        if (SDL_RenderDrawLineF(mRenderer, theVertices[i].mX, theVertices[i].mY, theVertices[i + 1].mX,
                                theVertices[i + 1].mY) != 0)
            return FailWith(SurfaceResult::Failed);
    }
    return SurfaceResult::Ok;
}

// Checks the call, then takes one of three ways: lines go to DrawLines, an upright four-vertex
// strip to DrawQuadShortcut, and the rest becomes indexed triangles. Drawing is accepted only
// between BeginScene and EndScene, as otherwise it would land in the window.
SurfaceResult SdlDevice3D::DrawPrimitive(Primitive3D thePrimitive, const Vertex3D* theVertices, int32_t theCount)
{
    const SurfaceResult aReady = Ready();
    if (aReady != SurfaceResult::Ok)
        return aReady;
    if (!mInScene || theVertices == nullptr)
        return SurfaceResult::InvalidParams;
    if (thePrimitive == Primitive3D::LineList) {
        if (theCount < 2 || theCount % 2 != 0)
            return SurfaceResult::InvalidParams;
        return DrawLines(theVertices, theCount);
    }
    if (theCount < 3)
        return SurfaceResult::InvalidParams;
    Texture* aTexture = nullptr;
    if (mCurrentTexture != 0) {
        auto anIt = mTextures.find(mCurrentTexture);
        if (anIt == mTextures.end())
            return SurfaceResult::InvalidParams;
        aTexture = &anIt->second;
        if (aTexture->mLocked)
            return SurfaceResult::SurfaceBusy;
        // SDL keeps blend and filter on each texture, so the device's current settings are applied
        // anew for every draw.
        SDL_SetTextureBlendMode(aTexture->mTexture, BlendMode());
        SDL_SetTextureScaleMode(aTexture->mTexture, mLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    if (thePrimitive == Primitive3D::TriangleStrip && theCount == 4 && DrawQuadShortcut(aTexture, theVertices))
        return SurfaceResult::Ok;
    // A member, so its memory is reused from draw to draw.
    mVertices.resize(size_t(theCount));
    for (int32_t i = 0; i < theCount; ++i) {
        SDL_Vertex& aVertex = mVertices[size_t(i)];
        // The same half-pixel shift as in the quad shortcut, so that both ways cover the same
        // pixels.
        aVertex.position = SDL_FPoint{theVertices[i].mX + 0.5f, theVertices[i].mY + 0.5f};
        aVertex.color = ColorOf(theVertices[i].mColor);
        aVertex.tex_coord = SDL_FPoint{theVertices[i].mU, theVertices[i].mV};
    }
    mIndices.clear();
    // n vertices make n - 2 triangles. Five in a strip give 0 1 2, 1 2 3, 2 3 4; otherwise they
    // fan out from vertex 0 as 0 1 2, 0 2 3, 0 3 4. The changing winding of a strip does no harm,
    // as SDL culls no triangles.
    for (int32_t i = 2; i < theCount; ++i) {
        if (thePrimitive == Primitive3D::TriangleStrip) {
            mIndices.push_back(i - 2);
            mIndices.push_back(i - 1);
        } else {
            mIndices.push_back(0);
            mIndices.push_back(i - 1);
        }
        mIndices.push_back(i);
    }
    // Without a texture SDL blends by the renderer's draw mode, which a Clear may have left at
    // none.
    if (aTexture == nullptr)
        SDL_SetRenderDrawBlendMode(mRenderer, BlendMode());
    if (SDL_RenderGeometry(mRenderer, aTexture != nullptr ? aTexture->mTexture : nullptr, mVertices.data(), theCount,
                           mIndices.data(), int(mIndices.size())) != 0)
        return FailWith(SurfaceResult::Failed);
    return SurfaceResult::Ok;
}

// Reads back pixels as 0xAARRGGBB, inside or outside a scene. The rectangle must be non-empty and
// lie within the target; thePitch is in bytes, so 10 pixels a row need at least 40.
SurfaceResult SdlDevice3D::ReadTarget(const PixelRect& theRect, uint32_t* theArgb, int32_t thePitch)
{
    const SurfaceResult aReady = Ready();
    if (aReady != SurfaceResult::Ok)
        return aReady;
    if (theArgb == nullptr || theRect.mLeft < 0 || theRect.mTop < 0 || theRect.mRight > mTargetWidth ||
        theRect.mBottom > mTargetHeight || theRect.Width() <= 0 || theRect.Height() <= 0 ||
        thePitch < theRect.Width() * 4)
        return SurfaceResult::InvalidRect;
    SDL_Texture* aBefore = SDL_GetRenderTarget(mRenderer);
    if (aBefore != mTarget && SDL_SetRenderTarget(mRenderer, mTarget) != 0)
        return FailWith(SurfaceResult::Failed);
    const SDL_Rect aRect{theRect.mLeft, theRect.mTop, theRect.Width(), theRect.Height()};
    const int aResult = SDL_RenderReadPixels(mRenderer, &aRect, SDL_PIXELFORMAT_ARGB8888, theArgb, thePitch);
    // Restored even if the read failed, so a running scene goes on in the target and other drawing
    // in the window.
    if (aBefore != mTarget)
        SDL_SetRenderTarget(mRenderer, aBefore);
    return aResult == 0 ? SurfaceResult::Ok : FailWith(SurfaceResult::Failed);
}

} // namespace Platform
