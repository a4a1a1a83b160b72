// Test doubles for the widget tests: a box-drawing font, a widget that logs its calls, a listener
// that logs notifications and an application that records cursors and opened links.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/support/TestImages.h"

namespace WidgetTests {

// Every printable character (32..126) is 6 px wide; others 0. Height 10, ascent 8, ascent
// padding 2, line spacing 12. Drawing logs each call and fills a 4 x 6 box per non-blank
// character (x + 1 .. x + 4, base line - 6 .. base line - 1) in the colour given.
class BoxFont : public Quib::Font {
public:
    struct DrawCall {
        int mX;
        int mY;
        std::string mText;
        Quib::Color mColor;
    };
    std::shared_ptr<std::vector<DrawCall>> mLog = std::make_shared<std::vector<DrawCall>>();
    std::map<std::pair<char, char>, int> mKerning; // (char, previous) -> extra advance

    BoxFont()
    {
        mAscent = 8;
        mAscentPadding = 2;
        mHeight = 10;
        mLineSpacingOffset = 2;
    }

    int32_t StringWidth(const std::string& theString) override
    {
        int aWidth = 0;
        for (char c : theString)
            aWidth += CharWidth(c);
        return aWidth;
    }
    int32_t CharWidth(char theChar) override { return theChar >= 32 && theChar <= 126 ? 6 : 0; }
    int32_t CharWidthKern(char theChar, char thePrevChar) override
    {
        auto anIter = mKerning.find({theChar, thePrevChar});
        return CharWidth(theChar) + (anIter != mKerning.end() ? anIter->second : 0);
    }
    void DrawString(Quib::Graphics* theGraphics, int32_t theX, int32_t theY, const std::string& theString,
                    const Quib::Color& theColor, const Quib::Rect& theClipRect) override
    {
        (void)theClipRect;
        mLog->push_back({theX, theY, theString, theColor});
        Quib::Graphics aBoxes(*theGraphics);
        aBoxes.SetColor(theColor);
        int x = theX;
        for (char c : theString) {
            if (c != ' ')
                aBoxes.FillRect(x + 1, theY - 6, 4, 6);
            x += CharWidth(c);
        }
    }
    Quib::Font* Duplicate() override { return new BoxFont(*this); } // shares the log
};

// Logs every call of interest as text, e.g. "A.MouseDown(3,4,1)".
class ProbeWidget : public Quib::Widget {
public:
    std::string mName;
    std::vector<std::string>* mLog;
    bool mFocusable = false;
    bool mHit = true;
    std::function<void(ProbeWidget*)> mOnUpdate; // runs inside Update
    int mDrawCount = 0;
    Quib::Color mFill{0, 0, 0, 0}; // filled over the widget by Draw when alpha > 0

    ProbeWidget(const std::string& theName, std::vector<std::string>* theLog) : mName(theName), mLog(theLog) { }

    void Log(const std::string& theText) { mLog->push_back(mName + "." + theText); }
    static std::string Args(std::initializer_list<int> theArgs)
    {
        std::string s = "(";
        bool first = true;
        for (int a : theArgs) {
            s += (first ? "" : ",") + std::to_string(a);
            first = false;
        }
        return s + ")";
    }

    bool AcceptsFocus() override { return mFocusable; }
    bool HitTest(int, int) override { return mHit; }
    void Update() override
    {
        Widget::Update();
        Log("Update");
        if (mOnUpdate)
            mOnUpdate(this);
    }
    void Draw(Quib::Graphics* g) override
    {
        ++mDrawCount;
        Log("Draw");
        if (mFill.mAlpha > 0) {
            g->SetColor(mFill);
            g->FillRect(0, 0, mWidth, mHeight);
        }
    }
    void FocusGained() override
    {
        Widget::FocusGained();
        Log("FocusGained");
    }
    void FocusLost() override
    {
        Widget::FocusLost();
        Log("FocusLost");
    }
    void CharInput(char c) override { Log("Char" + Args({c})); }
    void KeyDown(int k) override
    {
        Log("KeyDown" + Args({k}));
        Widget::KeyDown(k);
    }
    void KeyUp(int k) override { Log("KeyUp" + Args({k})); }
    void MouseEnter() override
    {
        Widget::MouseEnter();
        Log("Enter");
    }
    void MouseLeave() override
    {
        Widget::MouseLeave();
        Log("Leave");
    }
    void MouseMove(int x, int y) override { Log("Move" + Args({x, y})); }
    void MouseDown(int x, int y, int c) override
    {
        Log("Down" + Args({x, y, c}));
        Widget::MouseDown(x, y, c);
    }
    void MouseButtonDown(int x, int y, int b, int c) override { Log("ButtonDown" + Args({x, y, b, c})); }
    void MouseUp(int x, int y, int c) override
    {
        Log("Up" + Args({x, y, c}));
        Widget::MouseUp(x, y, c);
    }
    void MouseRelease(int x, int y) override
    {
        Log("Release" + Args({x, y}));
        Widget::MouseRelease(x, y);
    }
    void MouseButtonUp(int x, int y, int b, int c) override { Log("ButtonUp" + Args({x, y, b, c})); }
    void MouseDrag(int x, int y) override { Log("Drag" + Args({x, y})); }
    void MouseWheel(int d) override { Log("Wheel" + Args({d})); }
    void OrderChanged() override { Log("OrderChanged"); }
};

// Logs button notifications, e.g. "Release(7)".
class LogButtonListener : public Quib::ButtonListener {
public:
    std::vector<std::string> mLog;
    void OnButtonEnter(int theId) override { mLog.push_back("Enter(" + std::to_string(theId) + ")"); }
    void OnButtonLeave(int theId) override { mLog.push_back("Leave(" + std::to_string(theId) + ")"); }
    void OnButtonMouseMove(int theId, int x, int y) override
    {
        mLog.push_back("Move(" + std::to_string(theId) + "," + std::to_string(x) + "," + std::to_string(y) + ")");
    }
    void OnButtonDown(int theId, int theClickCount) override
    {
        mLog.push_back("Down(" + std::to_string(theId) + "," + std::to_string(theClickCount) + ")");
        ButtonListener::OnButtonDown(theId, theClickCount);
    }
    void OnButtonPress(int theId) override { mLog.push_back("Press(" + std::to_string(theId) + ")"); }
    void OnButtonRelease(int theId) override { mLog.push_back("Release(" + std::to_string(theId) + ")"); }
    void OnButtonHeld(int theId) override { mLog.push_back("Held(" + std::to_string(theId) + ")"); }
};

// An application that touches no window: cursor changes and opened links are recorded.
class RecordingApp : public Quib::QuibApp {
public:
    std::vector<int> mCursors;
    std::vector<std::string> mOpenedUrls;
    void EnforceCursor() override { mCursors.push_back(mCursorKind); }
    bool OpenURL(const std::string& theUrl, bool theShutdownAfter) override
    {
        (void)theShutdownAfter;
        mOpenedUrls.push_back(theUrl);
        return true;
    }
};

// A memory image to draw into, of one colour whose transparency flags are known (so opaque
// images are copied onto it, not blended).
inline std::unique_ptr<Quib::MemoryImage> MakeCanvas(int theWidth, int theHeight, uint32_t theFill = 0xFF204060)
{
    return TestImages::Solid(theWidth, theHeight, theFill);
}

// Each channel within 1: the image blits may round a full channel (255) down by one.
inline ::testing::AssertionResult Near(uint32_t theActual, uint32_t theExpected)
{
    for (int aShift = 0; aShift < 32; aShift += 8) {
        int a = static_cast<int>((theActual >> aShift) & 0xFF);
        int e = static_cast<int>((theExpected >> aShift) & 0xFF);
        if (a - e > 1 || e - a > 1)
            return ::testing::AssertionFailure() << std::hex << "0x" << theActual << " is not near 0x" << theExpected;
    }
    return ::testing::AssertionSuccess();
}

inline uint32_t PixelAt(Quib::MemoryImage* theImage, int x, int y)
{
    return theImage->GetBits()[y * theImage->mWidth + x];
}

} // namespace WidgetTests
