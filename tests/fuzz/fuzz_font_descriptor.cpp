// Fuzzes the font descriptor reader and the image fonts made from it: any text must load or fail
// cleanly, and a font from it must measure, scale, re-tag and draw without fault. A failed load
// must leave a font that measures 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/ImageLib.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/MessageBox.h"

namespace {

// Errors are shown in boxes; here they are only counted.
class SilentBoxes : public Platform::MessageBoxService {
public:
    const char* Name() const override { return "silent"; }
    Platform::MessageBoxAnswer Show(const Platform::MessageBoxRequest&) override
    {
        return Platform::MessageBoxAnswer::Ok;
    }
};

std::string gScratchDir;

// The scratch folder goes when the fuzzer ends.
void RemoveScratch()
{
    unlink((gScratchDir + "/glyphs.png").c_str());
    unlink((gScratchDir + "/font.txt").c_str());
    rmdir(gScratchDir.c_str());
}

struct Setup {
    Quib::QuibApp mApp;
    SilentBoxes mBoxes;
    std::string mDir;

    Setup()
    {
        Platform::InstallMessageBoxes(&mBoxes);
        char aTemplate[] = "/tmp/fuzz_font_XXXXXX";
        if (mkdtemp(aTemplate) == nullptr)
            __builtin_trap();
        mDir = gScratchDir = aTemplate;
        std::atexit(RemoveScratch);
        // A 32x16 glyph sheet the seeds name as 'glyphs.png'.
        ImageLib::Image aSheet;
        aSheet.mWidth = 32;
        aSheet.mHeight = 16;
        aSheet.mBits = static_cast<uint32_t*>(std::malloc(32 * 16 * sizeof(uint32_t))); // freed by the image
        for (int i = 0; i < 32 * 16; ++i)
            aSheet.mBits[i] = (i % 3) ? 0xFFFFFFFF : 0x80FF8040;
        ImageLib::WritePNGImage(mDir + "/glyphs.png", &aSheet);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    static Setup* aSetup = new Setup();
    const std::string aText(reinterpret_cast<const char*>(theData), theSize);
    const std::string aPath = aSetup->mDir + "/font.txt";

    {
        Quib::FontData aData;
        const bool anOk = aData.LoadText(&aSetup->mApp, aText, aPath);
        if (anOk != aData.mInitialized)
            __builtin_trap();
        if (aData.LoadText(&aSetup->mApp, aText, aPath))
            __builtin_trap(); // a second load is always refused
    }

    FILE* aFile = fopen(aPath.c_str(), "wb");
    if (aFile == nullptr)
        return 0;
    fwrite(theData, 1, theSize, aFile);
    fclose(aFile);

    Quib::ImageFont aFont(&aSetup->mApp, aPath);
    const std::string aSample = "AaBb 09'\"\x80\xff";
    const int32_t aWidth = aFont.StringWidth(aSample);
    if (!aFont.mFontData->mInitialized && (aWidth != 0 || aFont.GetHeight() != 0))
        __builtin_trap();

    Quib::MemoryImage aCanvas(&aSetup->mApp);
    aCanvas.Create(48, 24);
    Quib::Graphics g(&aCanvas);
    int32_t aDrawn = 0;
    aFont.DrawStringEx(&g, 2, 12, aSample, Quib::Color(200, 100, 50, 255), g.mClipRect, nullptr, &aDrawn);

    aFont.SetPointSize(aFont.GetDefaultPointSize() / 2 + 1);
    aFont.AddTag("bold");
    aFont.AddTag("shadow");
    aFont.DrawString(&g, 0, 20, aSample, Quib::Color::White, g.mClipRect);
    std::unique_ptr<Quib::Font> aCopy(aFont.Duplicate());
    aFont.SetScale(0.5);
    aCopy->StringWidth(aSample);
    aFont.StringWidth(aSample);
    aFont.GetDefine("x");
    return 0;
}
