// Default answers of the puzzle host: no images, no sound, focus always, the global random numbers.
#include "puzzle/PuzzleHost.h"

#include <memory>

#include "framework/graphics/ImageLib.h"
#include "framework/util/Random.h"

namespace Mozar {

PuzzleHost::~PuzzleHost() = default;

// Null is an ordinary answer here: the drawing code in Tile tests each image and skips what it
// lacks.
Quib::Image* PuzzleHost::GetImage(int32_t /*theImageId*/)
{
    return nullptr;
}

void PuzzleHost::PlaySample(int32_t /*theSoundId*/) { }
void PuzzleHost::TakeQueueTile() { }
void PuzzleHost::PushQueueTile() { }
void PuzzleHost::FadeOutAllMusic() { }

std::string PuzzleHost::GetSolution(const Uuid& /*theUuid*/)
{
    return std::string();
}

std::string PuzzleHost::GetCurrentPuzzleFile()
{
    return std::string();
}

bool PuzzleHost::LoadLevelPicture(const std::string& thePath, int32_t& theWidth, int32_t& theHeight,
                                  std::vector<uint32_t>& thePixels)
{
    std::unique_ptr<ImageLib::Image> anImage(ImageLib::GetImage(thePath, false));
    // All checks come before the outputs are written, so on failure the caller's width, height and
    // pixels are untouched.
    if (!anImage || anImage->GetBits() == nullptr || anImage->GetWidth() <= 0 || anImage->GetHeight() <= 0)
        return false;
    theWidth = anImage->GetWidth();
    theHeight = anImage->GetHeight();
    const uint32_t* aBits = anImage->GetBits();
    // The pixels are copied out because the image is freed on return. Both factors are widened
    // first, so the product is not formed in 32 bits.
    thePixels.assign(aBits, aBits + static_cast<size_t>(theWidth) * static_cast<size_t>(theHeight));
    return true;
}

int32_t PuzzleHost::RandomNumber()
{
    return Quib::RandomNumber();
}

bool PuzzleHost::HasFocus()
{
    return true;
}

PuzzleHost* GetNullPuzzleHost()
{
    // Built on the first call and shared by all callers, who must not delete it.
    static PuzzleHost sHost;
    return &sHost;
}

} // namespace Mozar
