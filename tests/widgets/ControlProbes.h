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
#include "tests/support/TestImages.h"
#include "tests/widgets/WidgetProbes.h"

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

using TestImages::Paint;
using WidgetTests::MakeCanvas;

} // namespace ControlTests
