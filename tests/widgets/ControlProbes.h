// Test doubles for the control tests: one listener that logs every control notification as text,
// and helpers that draw a widget into a canvas the way the manager does.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/CheckboxListener.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/SliderListener.h"
#include "framework/widgets/Widget.h"
#include "tests/support/Golden.h"

namespace ControlTests {

// Logs e.g. "Scroll(7,90)", "Slider(3,0.5)", "Check(2,1)", "Enter(1,abc)", "List(4,2,1)". The
// edit questions answer from the refusal sets (a refused key, character or text gives false).
class LogListener : public Quib::ScrollListener,
                    public Quib::SliderListener,
                    public Quib::CheckboxListener,
                    public Quib::EditListener,
                    public Quib::ListListener {
public:
    std::vector<std::string> mLog;
    std::set<int> mRefusedKeys;
    std::set<char> mRefusedChars;
    std::string mRefusedTextPart; // texts containing this (when not empty) are refused

    static std::string Number(double theValue)
    {
        char aBuffer[32];
        std::snprintf(aBuffer, sizeof aBuffer, "%g", theValue);
        return aBuffer;
    }

    void OnScrollValueChanged(int theId, double theValue) override
    {
        mLog.push_back("Scroll(" + std::to_string(theId) + "," + Number(theValue) + ")");
    }
    void OnSliderValueChanged(int theId, double theValue) override
    {
        mLog.push_back("Slider(" + std::to_string(theId) + "," + Number(theValue) + ")");
    }
    void OnCheckboxToggled(int theId, bool isChecked) override
    {
        mLog.push_back("Check(" + std::to_string(theId) + "," + std::to_string(isChecked ? 1 : 0) + ")");
    }
    void OnEditEnter(int theId, const std::string& theText) override
    {
        mLog.push_back("Enter(" + std::to_string(theId) + "," + theText + ")");
    }
    bool AllowEditKey(int, int theKey) override { return mRefusedKeys.count(theKey) == 0; }
    bool AllowEditChar(int, char theChar) override { return mRefusedChars.count(theChar) == 0; }
    bool AllowEditText(int, const std::string& theText) override
    {
        return mRefusedTextPart.empty() || theText.find(mRefusedTextPart) == std::string::npos;
    }
    void OnListClick(int theId, int theLine, int theClickCount) override
    {
        mLog.push_back("List(" + std::to_string(theId) + "," + std::to_string(theLine) + "," +
                       std::to_string(theClickCount) + ")");
    }
    // The log so far, then empties it.
    std::vector<std::string> Take()
    {
        std::vector<std::string> aLog;
        aLog.swap(mLog);
        return aLog;
    }
};

// Draws the widget into theCanvas as the manager would: clipped to its bounds, translated to
// its corner.
inline void DrawWidget(Quib::MemoryImage* theCanvas, Quib::Widget* theWidget)
{
    Quib::Graphics g(theCanvas);
    g.ClipRect(theWidget->mX, theWidget->mY, theWidget->mWidth, theWidget->mHeight);
    g.Translate(theWidget->mX, theWidget->mY);
    theWidget->Draw(&g);
}

inline ::testing::AssertionResult MatchesWidgetGolden(const char* theName, Quib::MemoryImage* theCanvas)
{
    return TestSupport::MatchesGolden(std::string("tests/widgets/golden/") + theName + ".png", theCanvas->GetBits(),
                                      theCanvas->mWidth, theCanvas->mHeight);
}

// A picture of theWidth x theHeight whose pixel colour is given by theColorAt(x, y).
template <class F>
void Paint(Quib::MemoryImage* theImage, int theWidth, int theHeight, F theColorAt)
{
    std::vector<uint32_t> aBits(static_cast<size_t>(theWidth) * theHeight);
    for (int y = 0; y < theHeight; ++y)
        for (int x = 0; x < theWidth; ++x)
            aBits[y * theWidth + x] = theColorAt(x, y);
    theImage->SetBits(aBits.data(), theWidth, theHeight);
}

// An opaque canvas of one colour whose transparency flags are known (so opaque images are
// copied onto it, not blended).
inline std::unique_ptr<Quib::MemoryImage> MakeCanvas(int theWidth, int theHeight, uint32_t theFill = 0xFF204060)
{
    auto aCanvas = std::make_unique<Quib::MemoryImage>(nullptr);
    Paint(aCanvas.get(), theWidth, theHeight, [theFill](int, int) { return theFill; });
    return aCanvas;
}

} // namespace ControlTests
