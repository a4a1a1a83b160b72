// The fast rows of the surface loops (8-8-8, 5-6-5, 5-5-5) against the general loops that read
// every layout through its masks: the same drawing at the scalar level and at the widest one
// must leave the same surface words, bit for bit, the bits outside the channels included. Fills
// and blits of every kind, every alpha and tint alpha, odd columns, clipped at every edge.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/BlendHelpers.h"
#include "framework/graphics/DDImageFastLoops.h"
#include "framework/graphics/Graphics.h"
#include "tests/graphics/DisplayTestSupport.h"

using namespace Quib;
using DisplayTest::FormatCase;
using DisplayTest::FormatDisplay;
using DisplayTest::kFormats;

namespace {

constexpr int32_t kW = 67;
constexpr int32_t kH = 23;

// Sources of every kind a blit meets, made once per test from one seed.
struct Sources {
    std::vector<uint32_t> mTranslucent; // every alpha in each run of 256 pixels
    std::vector<uint32_t> mRuns;        // opaque, transparent and translucent stretches
    std::vector<uint32_t> mKeyed;       // opaque with transparent holes
    std::vector<uint32_t> mOpaque;
    static constexpr int32_t kSW = 41, kSH = 13;

    explicit Sources(std::mt19937& theRandom)
    {
        const size_t aCount = size_t(kSW) * kSH;
        for (size_t i = 0; i < aCount; ++i) {
            const uint32_t aColour = theRandom() & 0xFFFFFF;
            mTranslucent.push_back(uint32_t((i * 37) & 255) << 24 | aColour);
            mOpaque.push_back(0xFF000000u | aColour);
            mKeyed.push_back(theRandom() % 5 == 0 ? 0 : 0xFF000000u | aColour);
        }
        while (mRuns.size() < aCount) {
            const uint32_t aKind = theRandom() % 3, aLength = 1 + theRandom() % 9;
            for (uint32_t k = 0; k < aLength && mRuns.size() < aCount; ++k) {
                const uint32_t a = aKind == 0 ? 255 : aKind == 1 ? 0 : 1 + theRandom() % 254;
                mRuns.push_back(a << 24 | (theRandom() & 0xFFFFFF));
            }
        }
    }
};

class SurfaceEquivalence : public ::testing::TestWithParam<FormatCase> {
protected:
    std::mt19937 mRandom{20261217};
    int32_t mWidth = kW; // the canvas's; kW leaves its rows padded at every depth

    // The surface words after theDraw on a canvas of random words (bits outside the channels
    // included), at theLevel.
    std::vector<uint32_t> Run(Blend::SimdLevel theLevel, uint32_t theSeed,
                              const std::function<void(Graphics&, DDInterface&)>& theDraw)
    {
        const Blend::SimdLevel aBefore = Blend::SetSimdLevel(theLevel);
        FormatDisplay aDisplay(GetParam().mFormat);
        auto aCanvas = DisplayTest::SurfaceImage(aDisplay.mDD, DisplayTest::Filled(mWidth, kH, 0xFF000000), mWidth, kH);
        std::mt19937 aWords(theSeed);
        EXPECT_TRUE(aCanvas->LockSurface());
        const Platform::SurfaceLock& aLock = aCanvas->mLockDesc;
        const int32_t aBytes = aLock.mFormat.mBitsPerPixel / 8;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < mWidth; ++x) {
                const uint32_t aWord = aWords();
                std::memcpy(aLock.mBits + size_t(y) * size_t(aLock.mPitch) + size_t(x) * size_t(aBytes), &aWord,
                            size_t(aBytes));
            }
        aCanvas->UnlockSurface();
        {
            Graphics g(aCanvas.get());
            theDraw(g, aDisplay.mDD);
        }
        std::vector<uint32_t> aResult;
        EXPECT_TRUE(aCanvas->LockSurface());
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < mWidth; ++x) {
                uint32_t aWord = 0;
                std::memcpy(&aWord, aLock.mBits + size_t(y) * size_t(aLock.mPitch) + size_t(x) * size_t(aBytes),
                            size_t(aBytes));
                aResult.push_back(aWord);
            }
        aCanvas->UnlockSurface();
        Blend::SetSimdLevel(aBefore);
        return aResult;
    }

    // theDraw at the scalar level (the general loops) and at every wider level this processor
    // has: every word must agree.
    void Compare(const std::string& theWhat, const std::function<void(Graphics&, DDInterface&)>& theDraw)
    {
        const uint32_t aSeed = mRandom();
        const std::vector<uint32_t> aGeneral = Run(Blend::SimdLevel::Scalar, aSeed, theDraw);
        const Blend::SimdLevel aWidest = Blend::GetSimdLevel();
        for (int aLevel = int(Blend::SimdLevel::Sse2); aLevel <= int(aWidest); ++aLevel) {
            const std::vector<uint32_t> aFast = Run(Blend::SimdLevel(aLevel), aSeed, theDraw);
            int aMismatches = 0;
            for (size_t i = 0; i < aGeneral.size(); ++i) {
                if (aGeneral[i] != aFast[i] && ++aMismatches <= 3)
                    ADD_FAILURE() << theWhat << ", level " << aLevel << ": word " << std::hex << aFast[i]
                                  << " where the general loop gives " << aGeneral[i] << std::dec << " at ("
                                  << i % size_t(mWidth) << ", " << i / size_t(mWidth) << ")";
            }
            EXPECT_EQ(aMismatches, 0) << theWhat << ", level " << aLevel;
        }
    }
};

// Places a blit so that it is cut on every side in turn, or lies inside at an odd column.
const int32_t kPlaces[][2] = {{3, 2}, {-5, 4}, {40, 1}, {7, -6}, {11, 16}, {0, 0}, {1, 5}};

TEST_P(SurfaceEquivalence, FillsOfEveryAlphaAndKind)
{
    for (uint32_t a = 1; a < 256; ++a) {
        const Color aColour(int32_t(mRandom() & 255), int32_t(mRandom() & 255), int32_t(mRandom() & 255), int32_t(a));
        const int32_t x = int32_t(a % 13) - 4, w = 5 + int32_t(a % 60);
        Compare("fill alpha " + std::to_string(a), [&](Graphics& g, DDInterface&) {
            g.SetColor(aColour);
            g.FillRect(x, int32_t(a % 5) - 2, w, 9 + int32_t(a % 17));
        });
    }
    for (int i = 0; i < 40; ++i) {
        const Color aColour(int32_t(mRandom() & 255), int32_t(mRandom() & 255), int32_t(mRandom() & 255));
        Compare("additive fill " + std::to_string(i), [&](Graphics& g, DDInterface&) {
            g.SetDrawMode(DRAW_ADDITIVE);
            g.SetColor(aColour);
            g.FillRect(i % 9 - 3, i % 4, 30 + i, 20);
        });
    }
}

TEST_P(SurfaceEquivalence, BlitsOfEverySourceAndPlace)
{
    const Sources aSources(mRandom);
    const std::pair<const char*, const std::vector<uint32_t>*> kKinds[] = {{"translucent", &aSources.mTranslucent},
                                                                           {"runs", &aSources.mRuns},
                                                                           {"keyed", &aSources.mKeyed},
                                                                           {"opaque", &aSources.mOpaque}};
    for (const auto& aKind : kKinds) {
        const char* aName = aKind.first;
        const std::vector<uint32_t>* aPixels = aKind.second;
        for (bool aPalette : {false, true}) {
            for (const auto& aPlace : kPlaces) {
                for (int32_t aMode : {DRAW_NORMAL, DRAW_ADDITIVE}) {
                    const std::string aWhat = std::string(aName) + (aPalette ? " palette" : "") + " at " +
                                              std::to_string(aPlace[0]) + "," + std::to_string(aPlace[1]) +
                                              (aMode == DRAW_NORMAL ? " normal" : " additive");
                    Compare(aWhat, [&](Graphics& g, DDInterface&) {
                        MemoryImage aSource(nullptr);
                        aSource.SetBits(aPixels->data(), Sources::kSW, Sources::kSH);
                        if (aPalette)
                            aSource.ConvertToPalette();
                        g.SetDrawMode(aMode);
                        g.DrawImage(&aSource, aPlace[0], aPlace[1]);
                        // A part of the source from an odd column, and a mirrored one.
                        g.DrawImage(&aSource, aPlace[1] + 9, aPlace[0] + 3, Rect(3, 1, 31, 11));
                        g.mDestImage->BltMirror(&aSource, std::max(aPlace[0], 0) + 20, std::max(aPlace[1], 0),
                                                Rect(0, 0, Sources::kSW, std::min(Sources::kSH, kH - 1)), Color::White,
                                                aMode);
                    });
                }
            }
        }
    }
}

TEST_P(SurfaceEquivalence, TintedBlitsOfEveryTintAlpha)
{
    const Sources aSources(mRandom);
    for (uint32_t aTintAlpha = 0; aTintAlpha < 256; ++aTintAlpha) {
        const Color aTint(int32_t(mRandom() & 255), int32_t(mRandom() & 255), int32_t(mRandom() & 255),
                          int32_t(aTintAlpha));
        const std::vector<uint32_t>& aPixels = aTintAlpha % 2 == 0 ? aSources.mTranslucent : aSources.mRuns;
        const auto& aPlace = kPlaces[aTintAlpha % std::size(kPlaces)];
        for (int32_t aMode : {DRAW_NORMAL, DRAW_ADDITIVE}) {
            Compare("tint alpha " + std::to_string(aTintAlpha) + (aMode == DRAW_NORMAL ? " normal" : " additive"),
                    [&](Graphics& g, DDInterface&) {
                        MemoryImage aSource(nullptr);
                        aSource.SetBits(aPixels.data(), Sources::kSW, Sources::kSH);
                        g.SetDrawMode(aMode);
                        g.SetColorizeImages(true);
                        g.SetColor(aTint);
                        g.DrawImage(&aSource, aPlace[0], aPlace[1]);
                        g.DrawImage(&aSource, 5, 3, Rect(1, 2, 37, 9));
                    });
        }
    }
    // Full tints: the opaque pixels are only scaled.
    for (const Color& aTint : {Color(255, 255, 255, 255), Color(255, 0, 128, 255), Color(0, 0, 0, 255)}) {
        Compare("full tint", [&](Graphics& g, DDInterface&) {
            MemoryImage aSource(nullptr);
            aSource.SetBits(aSources.mOpaque.data(), Sources::kSW, Sources::kSH);
            g.SetColorizeImages(true);
            g.SetColor(aTint);
            g.DrawImage(&aSource, 2, 2);
            g.SetDrawMode(DRAW_ADDITIVE);
            g.DrawImage(&aSource, 25, 9);
        });
    }
}

// A source as wide as a surface whose rows have no padding (64 words fill whole 32-byte rows at
// both depths), drawn at its left edge, is walked as one long row: the rows must still meet
// the general loops' words, every kind of source in every mode, cut at the top and the bottom.
TEST_P(SurfaceEquivalence, BlitsAcrossWholeUnpaddedRowsAgree)
{
    mWidth = 64;
    std::vector<uint32_t> aTranslucent, anOpaque, aKeyed;
    for (int32_t i = 0; i < mWidth * 9; ++i) {
        const uint32_t aColour = mRandom() & 0xFFFFFF;
        aTranslucent.push_back(uint32_t((i * 37) & 255) << 24 | aColour);
        anOpaque.push_back(0xFF000000u | aColour);
        aKeyed.push_back(mRandom() % 5 == 0 ? 0 : 0xFF000000u | aColour);
    }
    const std::pair<const char*, const std::vector<uint32_t>*> kKinds[] = {{"translucent", &aTranslucent},
                                                                           {"opaque", &anOpaque},
                                                                           {"keyed", &aKeyed}};
    for (const auto& aKind : kKinds) {
        for (int32_t aY : {0, 5, -4, 17}) {
            for (int32_t aMode : {DRAW_NORMAL, DRAW_ADDITIVE}) {
                for (bool aTinted : {false, true}) {
                    Compare(std::string(aKind.first) + " at row " + std::to_string(aY) +
                                (aMode == DRAW_NORMAL ? " normal" : " additive") + (aTinted ? " tinted" : ""),
                            [&](Graphics& g, DDInterface&) {
                                MemoryImage aSource(nullptr);
                                aSource.SetBits(aKind.second->data(), mWidth, 9);
                                g.SetDrawMode(aMode);
                                g.SetColorizeImages(aTinted);
                                g.SetColor(Color(250, 120, 30, 190));
                                g.DrawImage(&aSource, 0, aY);
                            });
                }
            }
        }
    }
}

// The untinted rotated blit has an eight-pixel form at the AVX2 level: at many angles, sub-pixel
// places and parts of a source with opaque, clear and translucent areas it must leave the words
// of the pixel form.
TEST_P(SurfaceEquivalence, RotatedBlitsAgreeAtEveryAngle)
{
    Sources aSources(mRandom);
    std::vector<uint32_t> aPixels = aSources.mTranslucent;
    for (size_t i = 0; i < aPixels.size(); ++i) {
        const size_t aBlock = (i % Sources::kSW) / 5 + (i / Sources::kSW) / 4;
        if (aBlock % 3 == 0)
            aPixels[i] |= 0xFF000000u;
        else if (aBlock % 3 == 1)
            aPixels[i] &= 0x00FFFFFFu;
    }
    const double kAngles[] = {0.0, 0.05, 0.7, 1.5707963267948966, 2.3, -0.3, -2.9, 3.14159};
    for (size_t k = 0; k < std::size(kAngles); ++k) {
        Compare("rotated by " + std::to_string(kAngles[k]), [&](Graphics& g, DDInterface&) {
            MemoryImage aSource(nullptr);
            aSource.SetBits(aPixels.data(), Sources::kSW, Sources::kSH);
            g.DrawImageRotatedF(&aSource, -6.0f + 7.3f * float(k), 2.5f + 0.37f * float(k), kAngles[k]);
            const Rect aPart(2, 1, 30, 11);
            g.DrawImageRotatedF(&aSource, 20.25f, 4.75f, kAngles[k] + 0.2, 3, 9, &aPart);
        });
    }
}

// The stretched loops and the other rotated modes have one form only: they must not change with
// the level.
TEST_P(SurfaceEquivalence, RotatedAndStretchedBlitsAgreeToo)
{
    const Sources aSources(mRandom);
    Compare("rotated and stretched", [&](Graphics& g, DDInterface&) {
        MemoryImage aSource(nullptr);
        aSource.SetBits(aSources.mTranslucent.data(), Sources::kSW, Sources::kSH);
        g.DrawImageRotatedF(&aSource, 10.0f, 4.0f, 0.4);
        g.SetDrawMode(DRAW_ADDITIVE);
        g.DrawImageRotatedF(&aSource, 30.0f, 8.0f, -1.1);
        g.SetDrawMode(DRAW_NORMAL);
        g.SetFastStretch(true);
        g.DrawImageStretched(&aSource, Rect(-3, 2, 50, 19), Rect(0, 0, Sources::kSW, Sources::kSH));
        g.SetFastStretch(false);
        g.SetColorizeImages(true);
        g.SetColor(Color(200, 255, 100, 150));
        g.DrawImageStretched(&aSource, Rect(30, 5, 45, 30), Rect(2, 1, 20, 10));
    });
}

// The 16-bit additive rows add all three channels of a word at once: every pair of values of
// each field, beside random values in the other fields (and, in the source, random alphas), must
// give the general loops' word, at every vector level, for the blit and for the fill.
TEST(SurfaceEquivalenceRows, SixteenBitAdditiveRowsHoldEveryPairOfEachField)
{
    std::mt19937 aRandom(2026121718);
    for (const FormatCase& aCase : kFormats) {
        if (aCase.mFormat.mBitsPerPixel != 16)
            continue;
        FormatDisplay aDisplay(aCase.mFormat);
        auto aCanvas = DisplayTest::SurfaceImage(aDisplay.mDD, DisplayTest::Filled(4, 4, 0xFF000000), 4, 4);
        ASSERT_TRUE(aCanvas->LockSurface());
        const SurfaceFormat f = SurfaceFormat::Of(*aCanvas);
        aCanvas->UnlockSurface();
        const Blend::SimdLevel aWidest = Blend::GetSimdLevel();
        for (int c = 0; c < 3; ++c) {
            const uint32_t aMax = (1u << f.mBits[c]) - 1;
            const uint32_t anOthers = f.AllMasks() & ~f.mMask[c];
            std::vector<uint16_t> aDest;
            std::vector<uint32_t> aSource;
            for (uint32_t x = 0; x <= aMax; ++x)
                for (uint32_t y = 0; y <= aMax; ++y) {
                    aDest.push_back(uint16_t((aRandom() & anOthers) | x << f.mShift[c]));
                    aSource.push_back((aRandom() & 0xFF000000u) | (aRandom() & anOthers) | y << f.mShift[c]);
                }
            const int32_t n = int32_t(aDest.size());
            for (int aLevel = int(Blend::SimdLevel::Sse2); aLevel <= int(aWidest); ++aLevel) {
                const Blend::SimdLevel aBefore = Blend::SetSimdLevel(Blend::SimdLevel(aLevel));
                const FastSurface::Layout aLayout = FastSurface::LayoutOf(f);
                ASSERT_NE(aLayout, FastSurface::Layout::None) << aCase.mName;
                // Starting one word in, so that the head, the vectors and the tail all meet pairs.
                std::vector<uint16_t> aBlit(aDest.size() + 1), aFill(aDest.size() + 1);
                std::copy(aDest.begin(), aDest.end(), aBlit.begin() + 1);
                std::copy(aDest.begin(), aDest.end(), aFill.begin() + 1);
                FastSurface::AddRow(aLayout, f, aBlit.data() + 1, aSource.data(), n, true, Tint(Color::White));
                for (uint32_t anAdd = 0; anAdd <= aMax; ++anAdd) {
                    uint32_t aTerms[3] = {uint32_t(aRandom()) % 40, uint32_t(aRandom()) % 70, uint32_t(aRandom()) % 40};
                    aTerms[c] = anAdd;
                    std::vector<uint16_t> aRow(aFill);
                    FastSurface::FillAddRow(aLayout, aRow.data() + 1, n, aTerms);
                    for (int32_t i = 0; i < n; ++i)
                        ASSERT_EQ(aRow[size_t(i) + 1], f.AddTermsSaturated(aDest[size_t(i)], aTerms))
                            << aCase.mName << " fill, field " << c << ", term " << anAdd << ", word " << i << ", level "
                            << aLevel;
                }
                Blend::SetSimdLevel(aBefore);
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t d = aDest[size_t(i)], s = aSource[size_t(i)];
                    const uint32_t anExpected = (s & 0xFFFFFF) == 0 ? d : f.AddSaturated(d, s);
                    ASSERT_EQ(aBlit[size_t(i) + 1], anExpected)
                        << aCase.mName << " blit, field " << c << ", word " << i << ", level " << aLevel;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceEquivalence, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& theInfo) {
                             return std::string(theInfo.param.mName);
                         });

} // namespace
