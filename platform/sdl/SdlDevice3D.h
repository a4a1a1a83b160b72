// The 3D device on the window's SDL renderer: a target texture as the render target, textures of
// the renderer, triangles through SDL_RenderGeometry.
#pragma once

#include "platform/Device3D.h"

#include <SDL.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

// Shares the window system's renderer, which also shows the 2D frames: a scene points the renderer
// at the target texture and EndScene points it back at the window, so the two never meet. The
// renderer's own pixel centres lie at +0.5; vertices are moved by half a pixel on the way in.
class SdlDevice3D : public Device3D {
public:
    SdlDevice3D();
    ~SdlDevice3D() override;

    // The window system hands its renderer over once made, and takes it back before destroying it.
    // Detach with theLost (the graphics driver was reset) leaves the device lost.
    void Attach(SDL_Window* theWindow, SDL_Renderer* theRenderer);
    void Detach(bool theLost);
    bool IsAttached() const { return mRenderer != nullptr; }
    // The render target, for the window system to show (null without one).
    SDL_Texture* TargetTexture() const { return mTarget; }
    int32_t TargetWidth() const { return mTargetWidth; }
    int32_t TargetHeight() const { return mTargetHeight; }
    // The last SDL error text of a failed call (for debug output).
    const std::string& LastError() const { return mLastError; }

    Device3DInfo Info() override;
    SurfaceResult OpenTarget(int32_t theWidth, int32_t theHeight) override;
    void CloseTarget() override;
    bool HasTarget() const override { return mTarget != nullptr; }
    bool IsLost() const override { return mLost; }
    SurfaceResult BeginScene() override;
    SurfaceResult EndScene() override;
    bool InScene() const override { return mInScene; }
    SurfaceResult Clear(uint32_t theArgb) override;
    SurfaceResult CreateTexture(int32_t theWidth, int32_t theHeight, const TextureLayout& theLayout,
                                TextureHandle* theTexture) override;
    SurfaceResult LockTexture(TextureHandle theTexture, SurfaceLock* theLock) override;
    SurfaceResult UnlockTexture(TextureHandle theTexture) override;
    void ReleaseTexture(TextureHandle theTexture) override;
    SurfaceResult CreatePalette(const uint32_t* theEntries, PaletteHandle* thePalette) override;
    SurfaceResult SetTexturePalette(TextureHandle theTexture, PaletteHandle thePalette) override;
    void ReleasePalette(PaletteHandle thePalette) override;
    SurfaceResult SetTexture(TextureHandle theTexture) override;
    SurfaceResult SetBlend(Blend3D theBlend) override;
    SurfaceResult SetFilter(bool theLinear) override;
    SurfaceResult DrawPrimitive(Primitive3D thePrimitive, const Vertex3D* theVertices, int32_t theCount) override;
    SurfaceResult ReadTarget(const PixelRect& theRect, uint32_t* theArgb, int32_t thePitch) override;

private:
    struct Texture {
        SDL_Texture* mTexture = nullptr;
        int32_t mWidth = 0;
        int32_t mHeight = 0;
        bool mLocked = false;
    };

    SurfaceResult FailWith(SurfaceResult theResult);
    SurfaceResult Ready() const;
    void ReleasePending();
    void DropAll();
    SDL_BlendMode BlendMode() const;
    bool DrawQuadShortcut(Texture* theTexture, const Vertex3D* theVertices);
    SurfaceResult DrawLines(const Vertex3D* theVertices, int32_t theCount);

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTarget = nullptr;
    int32_t mTargetWidth = 0;
    int32_t mTargetHeight = 0;
    bool mLost = false;
    bool mInScene = false;
    std::map<TextureHandle, Texture> mTextures;
    TextureHandle mNextTexture = 1;
    TextureHandle mCurrentTexture = 0;
    Blend3D mBlend = Blend3D::Normal;
    bool mLinear = false;
    std::string mLastError;
    std::thread::id mOwner;
    std::mutex mPendingMutex;
    std::vector<TextureHandle> mPendingReleases; // released from other threads
    std::vector<SDL_Vertex> mVertices;
    std::vector<int> mIndices;
};

} // namespace Platform
