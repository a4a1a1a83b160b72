// The edit field: scripted keys through the widget manager (selection, word jumps, clipboard,
// undo, limits, listener refusals), mouse placement and word selection, scrolling, blinking and
// drawing.
#include <array>
#include <cctype>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "framework/app/QuibApp.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/ControlProbes.h"
#include "tests/widgets/WidgetProbes.h"

using namespace Quib;
using ControlTests::LogListener;
using Log = std::vector<std::string>;

namespace {

// Holds a focused edit field, reached through a manager as in a running program. The helpers turn
// short scripts into the key and character events a window would deliver. The manager stores a
// plain pointer to the field, so TearDown takes it out before the unique_ptr lets it go.
// ScriptedEditing calls SetUp and TearDown itself to start each row with a new field.
class EditTest : public ::testing::Test {
protected:
    WidgetTests::RecordingApp mApp;
    WidgetManager mManager{&mApp};
    LogListener mListener;
    WidgetTests::BoxFont mFont; // 6 px a character
    std::unique_ptr<EditWidget> mEdit;

    void SetUp() override
    {
        mManager.SetScreenSize(640, 480);
        // The clipboard is reached through the main window; a stand-in id, no window is made.
        mApp.mHWnd = 1;
        // The id 1 is the first number in log entries such as "Enter(1,abc)".
        mEdit = std::make_unique<EditWidget>(1, &mListener);
        mEdit->SetFont(&mFont);
        // Wide enough that the scripts' short texts need no scrolling.
        mEdit->Resize(0, 0, 200, 20);
        mManager.AddWidget(mEdit.get());
        // Key and character events go to the focused widget, so without this the scripts would
        // reach nothing.
        mManager.SetFocus(mEdit.get());
    }
    void TearDown() override
    {
        mManager.RemoveWidget(mEdit.get());
        mApp.mHWnd = 0;
    }

    // Sends no character event, so it suits keys that act on key-down, such as the arrows, Home or
    // Delete. Text goes through the '"' token of Run.
    void Key(int theKey)
    {
        mManager.KeyDown(theKey);
        mManager.KeyUp(theKey);
    }
    // Ctrl + a letter as the window system delivers it: the key-down of Ctrl, the letter's key-down
    // (which the field ignores) and the control character.
    void ControlChar(char theLetter)
    {
        mManager.KeyDown(17);
        mManager.KeyDown(theLetter);
        // Maps a letter to its control character: 'C' is 3, 'V' 22, 'X' 24 and 'Z' 26. The letter
        // must be upper case.
        mManager.CharInput(static_cast<char>(theLetter - 'A' + 1));
        mManager.KeyUp(theLetter);
        mManager.KeyUp(17);
    }
    // Tokens separated by blanks: "text types text ('_' types a blank); L R H E B D N are Left,
    // Right, Home, End, Backspace, Delete and Enter; S+ S- C+ C- press and release Shift and Ctrl;
    // ^C ^X ^V ^Z are the control characters.
    void Run(const std::string& theScript)
    {
        std::istringstream aTokens(theScript);
        std::string t;
        while (aTokens >> t) {
            if (t[0] == '"') {
                for (char c : t.substr(1)) {
                    if (c == '_')
                        c = ' ';
                    // Letter keys have upper-case key codes, so 'x' is sent as key 88 followed by
                    // the character 'x'. The cast is needed because isalnum is undefined for
                    // negative values. A field that typed on key-down as well would show doubled
                    // letters.
                    const int aKey = std::isalnum(static_cast<unsigned char>(c)) ? std::toupper(c) : c;
                    mManager.KeyDown(aKey);
                    mManager.CharInput(c);
                    mManager.KeyUp(aKey);
                }
            } else if (t == "S+" || t == "S-") {
                // The modifier stays down until its minus token, so "S+ L L S-" holds Shift over
                // both arrows. A script has to release what it pressed, since the manager lives on
                // into the next one.
                t[1] == '+' ? mManager.KeyDown(16) : mManager.KeyUp(16);
            } else if (t == "C+" || t == "C-") {
                t[1] == '+' ? mManager.KeyDown(17) : mManager.KeyUp(17);
            } else if (t[0] == '^') {
                ControlChar(t[1]);
            } else {
                // The two tables run in parallel: 'L' is at index 0 and gives 37, 'N' at index 6
                // gives 13. A new letter needs an entry in both at the same place.
                static const std::string kKeys = "LRHEBDN";
                static const int kCodes[] = {37, 39, 36, 35, 8, 46, 13};
                const size_t anIndex = kKeys.find(t[0]);
                // ASSERT leaves only Run, which has to return void for it. The calling test goes
                // on after an unknown token and is reported as failed.
                ASSERT_NE(anIndex, std::string::npos) << "unknown token " << t;
                Key(kCodes[anIndex]);
            }
        }
    }
};

// One row of the table below. The defaults mean "not part of this row": -1 is no limit, password 0
// shows plain text, and empty sets refuse nothing. A null mClipboardBefore leaves the clipboard as
// it is, and a null mClipboardAfter is not compared. An expected anchor of -1 means no selection.
struct ScriptCase {
    const char* mName;
    const char* mScript;
    std::string mText;
    int mCursor;
    int mAnchor;
    const char* mClipboardBefore = nullptr;
    const char* mClipboardAfter = nullptr;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    char mPassword = 0;
    std::set<char> mRefusedChars = {};
    std::string mRefusedText = "";
    std::set<int> mRefusedKeys = {};
};

} // namespace

// Besides the text, each row checks the cursor and the anchor, which is the fixed end of a
// selection. Shift with two lefts after "hello" gives cursor 3 and anchor 5, so the order of the
// two also tells in which direction the selection was made.
TEST_F(EditTest, ScriptedEditing)
{
    // Undo works on runs. Moving the cursor ends a run, so in "abc H x" the undo takes back only
    // the x, and a second undo brings the undone state back. Limits cut the end of the finished
    // text: x typed before "abc" makes "xabc", cut to "xab". A limit of 20 pixels holds 3
    // characters of 6. Paste takes the first line and drops the tab and refused characters, so
    // "a\tb~c" with 'b' refused gives "a~c".
    const ScriptCase kCases[] = {
        // name                          script                            text       cursor anchor
        {"typing", "\"hello", "hello", 5, -1},
        {"letter key-downs type nothing", "\"zebra", "zebra", 5, -1},
        {"undo takes the typed run", "\"hello_you ^Z", "", 0, -1},
        {"second undo redoes", "\"hello ^Z ^Z", "hello", 5, -1},
        {"typing elsewhere is a new step", "\"abc H \"x ^Z", "abc", 0, -1},
        {"backspace", "\"abcd L B B", "ad", 1, -1},
        {"backspace run is one step", "\"abcd L B B ^Z", "abcd", 3, -1},
        {"backspace continues typing", "\"abc B ^Z", "", 0, -1},
        {"backspace at the start", "\"abc H B", "abc", 0, -1},
        {"delete run", "\"abc H D D", "c", 0, -1},
        {"delete run undone", "\"abc H D D ^Z", "abc", 0, -1},
        {"delete at the end", "\"abc D", "abc", 3, -1},
        {"home and end", "\"abc H", "abc", 0, -1},
        {"end", "\"abc H E", "abc", 3, -1},
        {"shift left twice", "\"hello S+ L L S-", "hello", 3, 5},
        {"left collapses to the low end", "\"hello S+ L L S- L", "hello", 3, -1},
        {"right collapses to the high end", "\"hello S+ L L S- R", "hello", 5, -1},
        {"typing replaces the selection", "\"hello S+ L L S- \"X", "helX", 4, -1},
        {"selection replaced then undone", "\"hello S+ L L S- \"X ^Z", "hello", 3, 5},
        {"backspace deletes the selection", "\"hello S+ L L S- B", "hel", 3, -1},
        {"ctrl left to the word start", "\"foo_bar C+ L C-", "foo bar", 4, -1},
        {"ctrl left twice", "\"foo_bar C+ L L C-", "foo bar", 0, -1},
        {"ctrl right to the next word", "\"foo_bar H C+ R C-", "foo bar", 4, -1},
        {"ctrl right to the end", "\"foo_bar H C+ R R C-", "foo bar", 7, -1},
        {"ctrl right stays at the end", "\"foo_bar H C+ R R R C-", "foo bar", 7, -1},
        {"shift ctrl left selects a word", "\"foo_bar S+ C+ L C- S-", "foo bar", 4, 7},
        {"copy keeps the selection", "\"hello S+ L L S- ^C", "hello", 3, 5, "", "lo"},
        {"copy without selection", "\"hello ^C", "hello", 5, -1, "keep", "keep"},
        {"cut", "\"hello S+ L L S- ^X", "hel", 3, -1, "", "lo"},
        {"cut undone restores the selection", "\"hello S+ L L S- ^X ^Z", "hello", 3, 5, "", "lo"},
        {"paste takes the first line", "\"ab ^V", "abxy", 4, -1, "xy\r\nzz"},
        {"paste replaces the selection", "\"hello S+ L L S- ^V", "helQ", 4, -1, "Q"},
        {"paste undone", "\"ab ^V ^Z", "ab", 2, -1, "xyz"},
        {"paste filters", "^V", "a~c", 3, -1, "a\tb~c", nullptr, -1, -1, 0, {'b'}},
        {"max chars", "\"abcd", "abc", 3, -1, nullptr, nullptr, 3},
        {"max chars cuts after inserting", "\"abc H \"x", "xab", 1, -1, nullptr, nullptr, 3},
        {"max chars on paste", "^V", "abc", 3, -1, "abcdef", nullptr, 3},
        {"max pixels", "\"abcd", "abc", 3, -1, nullptr, nullptr, -1, 20},
        {"password copies the mask", "\"secret S+ H S- ^C", "secret", 0, 6, "", "******", -1, -1, '*'},
        {"password words are not jumped", "\"ab_cd C+ L C-", "ab cd", 0, -1, nullptr, nullptr, -1, -1, '*'},
        {"refused character", "\"abc", "ac", 2, -1, nullptr, nullptr, -1, -1, 0, {'b'}},
        {"refused text", "\"ab \"x", "ab", 2, -1, nullptr, nullptr, -1, -1, 0, {}, "x"},
        {"refused text leaves undo alone", "\"ab \"x ^Z", "", 0, -1, nullptr, nullptr, -1, -1, 0, {}, "x"},
        {"refused key", "\"abc H", "abc", 3, -1, nullptr, nullptr, -1, -1, 0, {}, "", {36}},
    };
    for (const ScriptCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        // The framework has already run SetUp, so the field is first taken down and then made
        // anew. The last row leaves a field in place for the framework's own TearDown.
        TearDown();
        SetUp();
        mEdit->mMaxChars = c.mMaxChars;
        mEdit->mMaxPixels = c.mMaxPixels;
        mEdit->mPasswordChar = c.mPassword;
        mListener.mRefusedChars = c.mRefusedChars;
        mListener.mRefusedTextPart = c.mRefusedText;
        mListener.mRefusedKeys = c.mRefusedKeys;
        // The clipboard is kept from row to row, so each row that pastes or checks it brings its
        // own starting content.
        if (c.mClipboardBefore != nullptr)
            mApp.CopyToClipboard(c.mClipboardBefore);
        Run(c.mScript);
        EXPECT_EQ(mEdit->mText, c.mText);
        EXPECT_EQ(mEdit->mCursorPos, c.mCursor);
        EXPECT_EQ(mEdit->mAnchorPos, c.mAnchor);
        if (c.mClipboardAfter != nullptr) {
            EXPECT_EQ(mApp.GetClipboard(), c.mClipboardAfter);
        }
        // The listener outlives the field, so its refusals are lifted before the next one is set
        // up.
        mListener.mRefusedChars.clear();
        mListener.mRefusedTextPart.clear();
        mListener.mRefusedKeys.clear();
    }
}

// The undo would bring back "xy", which the listener refuses because of the x. The text stays "y",
// and the step must still be there, so that the same key works once the refusal is gone.
TEST_F(EditTest, RefusedUndoKeepsTheUndoStep)
{
    Run("\"xy H D"); // "y"; the undo step holds "xy"
    mListener.mRefusedTextPart = "x";
    Run("^Z");
    EXPECT_EQ(mEdit->mText, "y");
    mListener.mRefusedTextPart.clear();
    Run("^Z");
    EXPECT_EQ(mEdit->mText, "xy");
    // The cursor returns to where it was before the Delete, at the start.
    EXPECT_EQ(mEdit->mCursorPos, 0);
}

// A null listener must be accepted at each point where the field would ask or tell it something.
// The script passes through characters, keys and Enter.
TEST_F(EditTest, WithoutListenerEverythingIsAllowed)
{
    EditWidget aLoose(2, nullptr);
    aLoose.SetFont(&mFont);
    aLoose.Resize(0, 30, 100, 20);
    mManager.AddWidget(&aLoose);
    // Run types into whatever has the focus, so the script now reaches this field and not the
    // fixture's.
    mManager.SetFocus(&aLoose);
    Run("\"ab B N H");
    EXPECT_EQ(aLoose.mText, "a");
    EXPECT_EQ(aLoose.mCursorPos, 0);
    mManager.RemoveWidget(&aLoose);
}

// Enter reports the text but neither clears nor changes it.
TEST_F(EditTest, EnterTellsTheListener)
{
    Run("\"abc N");
    EXPECT_EQ(mListener.Take(), (Log{"Enter(1,abc)"}));
    EXPECT_EQ(mEdit->mText, "abc");
}

TEST_F(EditTest, TabMovesTheFocus)
{
    EditWidget aNext(2, &mListener);
    aNext.SetFont(&mFont);
    aNext.Resize(0, 30, 100, 20);
    mManager.AddWidget(&aNext);
    // Tab follows mTabNext and Shift with Tab follows mTabPrev. These are two separate links, so
    // both have to be set for the way there and back.
    mEdit->mTabNext = &aNext;
    aNext.mTabPrev = mEdit.get();
    Key(9);
    EXPECT_EQ(mManager.mFocusWidget, &aNext);
    EXPECT_TRUE(aNext.mFocused);
    EXPECT_FALSE(mEdit->mFocused);
    mManager.KeyDown(16);
    Key(9);
    mManager.KeyUp(16);
    EXPECT_EQ(mManager.mFocusWidget, mEdit.get());
    mManager.RemoveWidget(&aNext);
}

// The anchor goes to 0 and the cursor to the end, here 8, so the first character typed replaces
// the whole text.
TEST_F(EditTest, SetTextSelectsAll)
{
    mEdit->SetText("new text");
    EXPECT_EQ(mEdit->mCursorPos, 8);
    EXPECT_EQ(mEdit->mAnchorPos, 0);
    Run("\"x");
    EXPECT_EQ(mEdit->mText, "x");
}

TEST_F(EditTest, ClickPlacesTheCursorAtTheNearestGap)
{
    mEdit->SetText("abcdef");
    // Character i spans 6i..6i+5 after the 4-pixel margin; the gap after it wins from 6i + 8 on.
    const int kCases[][2] = {{0, 0}, {7, 0}, {8, 1}, {13, 1}, {14, 2}, {38, 6}, {500, 6}};
    // Character 1 spans x 10 to 15. Position 13 is still nearer to its left gap and gives 1, while
    // 14 gives 2. Positions beyond the text give its length, 6.
    for (const auto& c : kCases)
        EXPECT_EQ(mEdit->GetCharAt(c[0], 5), c[1]) << "x " << c[0];
    // SetText left everything selected, so this click also has to drop the old selection.
    mEdit->MouseDown(14, 5, 1);
    mEdit->MouseUp(14, 5, 1);
    EXPECT_EQ(mEdit->mCursorPos, 2);
    EXPECT_EQ(mEdit->mAnchorPos, -1);
    // Dragging selects from the press.
    mEdit->MouseDown(14, 5, 1);
    // 32 is 6 * 4 + 8 and gives gap 5. The anchor stays at the 2 where the button went down.
    mEdit->MouseDrag(32, 5);
    mEdit->MouseUp(32, 5, 1);
    EXPECT_EQ(mEdit->mAnchorPos, 2);
    EXPECT_EQ(mEdit->mCursorPos, 5);
    // A click without a drag leaves no empty selection behind.
    mEdit->MouseDown(20, 5, 1);
    // Press and drag both give gap 3. An anchor equal to the cursor would be an empty selection,
    // so it has to be -1 again after the release.
    mEdit->MouseDrag(20, 5);
    mEdit->MouseUp(20, 5, 1);
    EXPECT_EQ(mEdit->mAnchorPos, -1);
}

// The word is looked up from the gap nearest to the pointer, used as a character index. x 35 gives
// 5, the 'a' of "bar", and x 27 already gives 4, its 'b', though the pointer is still over the
// blank.
TEST_F(EditTest, DoubleClickSelectsTheWord)
{
    mEdit->SetText("foo bar baz");
    const struct {
        int mX;
        int mAnchor, mCursor;
    } kCases[] = {
        {35, 4, 7},  // inside "bar": cursor after the word
        {27, 4, 7},  // at the start of "bar"
        {8, 0, 3},   // inside "foo"
        {62, 8, 11}, // inside the last word: the cursor stops at the text's end
        {65, 8, 11},
    };
    for (const auto& c : kCases) {
        mEdit->MouseDown(c.mX, 5, 2);
        mEdit->MouseUp(c.mX, 5, 2);
        EXPECT_EQ(mEdit->mAnchorPos, c.mAnchor) << "x " << c.mX;
        EXPECT_EQ(mEdit->mCursorPos, c.mCursor) << "x " << c.mX;
        EXPECT_LE(mEdit->mCursorPos, static_cast<int>(mEdit->mText.size()));
    }
    // A double click past the end selects nothing; a right double click is no word selection.
    mEdit->MouseDown(150, 5, 2);
    EXPECT_EQ(mEdit->mAnchorPos, -1);
    EXPECT_EQ(mEdit->mCursorPos, 11);
    // A negative count is the right button. It is sent over "bar", where the left one would have
    // selected.
    mEdit->MouseDown(35, 5, -2);
    EXPECT_EQ(mEdit->mAnchorPos, -1);
    // Typing then replaces the selected word.
    mEdit->MouseDown(35, 5, 2);
    mEdit->MouseUp(35, 5, 2);
    Run("\"cat");
    EXPECT_EQ(mEdit->mText, "foo cat baz");
}

// A one-character word at the very end: a literal "one further" would put the cursor past the
// text.
TEST_F(EditTest, DoubleClickOnTheLastCharacterStaysInTheText)
{
    mEdit->SetText("ab c");
    // x 25 gives index 3, the last character. Its word runs from 3 to 4, and 4 equals the length
    // of the text.
    mEdit->MouseDown(25, 5, 2); // on "c"
    EXPECT_EQ(mEdit->mCursorPos, 4);
    EXPECT_EQ(mEdit->mAnchorPos, 3);
    // Drawn with the cursor at the very end, the place where a position one too high would read
    // past the text.
    auto aCanvas = ControlTests::MakeCanvas(200, 20);
    ControlTests::DrawWidget(aCanvas.get(), mEdit.get());
    Run("\"d");
    EXPECT_EQ(mEdit->mText, "ab d");
}

// Two kinds of scrolling are told apart by the first visible character. Resizing and typing move
// it just far enough, while Home and End move it in steps of 10.
TEST_F(EditTest, ScrollingKeepsTheCursorInView)
{
    mEdit->Resize(0, 0, 38, 20); // room for 5 characters
    mEdit->SetText("abcdefghijklmnopqrst");
    EXPECT_EQ(mEdit->mLeftIndex, 0) << "SetText does not scroll";
    // The resize makes the field scroll to its cursor at 20. Of the 5 characters that fit, 4 stay
    // in front of the cursor, which gives 20 - 4 = 16.
    mEdit->Resize(0, 0, 38, 21); // small steps: just far enough
    EXPECT_EQ(mEdit->mLeftIndex, 16);
    Run("H"); // keys scroll in steps of 10
    EXPECT_EQ(mEdit->mLeftIndex, 0);
    // From 0, one step of 10 does not bring position 20 into view and the second does, so the
    // index ends at 20 and not at 16.
    Run("E");
    EXPECT_EQ(mEdit->mLeftIndex, 20);
    // The cursor stands behind 6 typed characters, and 6 - 4 gives 2.
    Run("H \"xyzuvw"); // typing scrolls by single characters first
    EXPECT_EQ(mEdit->mCursorPos, 6);
    EXPECT_EQ(mEdit->mLeftIndex, 2);
    auto aCanvas = ControlTests::MakeCanvas(38, 21);
    ControlTests::DrawWidget(aCanvas.get(), mEdit.get());
}

// The cursor stays as it is for 40 updates and changes on the 41st, in both directions.
TEST_F(EditTest, BlinkPhasesLast41Steps)
{
    EXPECT_TRUE(mEdit->mCursorShown);
    for (int i = 0; i < 40; ++i)
        mManager.UpdateFrame();
    EXPECT_TRUE(mEdit->mCursorShown);
    mManager.UpdateFrame();
    EXPECT_FALSE(mEdit->mCursorShown);
    for (int i = 0; i < 41; ++i)
        mManager.UpdateFrame();
    EXPECT_TRUE(mEdit->mCursorShown);
    // Moves the counter away from 0, so that its reset by the typed character can be seen.
    mManager.UpdateFrame();
    Run("\"a"); // a moved cursor shows at once
    EXPECT_TRUE(mEdit->mCursorShown);
    EXPECT_EQ(mEdit->mBlinkCount, 0);
    // Losing the focus hides the cursor at once, whatever phase it is in, and the counter then
    // stands still.
    mManager.SetFocus(nullptr);
    EXPECT_FALSE(mEdit->mCursorShown);
    const int aCount = mEdit->mBlinkCount;
    mManager.UpdateFrame();
    EXPECT_EQ(mEdit->mBlinkCount, aCount) << "no blinking without the focus";
}

TEST_F(EditTest, TextCursorWhileOver)
{
    // The field covers 200 x 20 pixels from the corner. The first point lies inside it and the
    // second outside.
    mManager.MouseMove(10, 10);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_TEXT);
    mManager.MouseMove(300, 300);
    EXPECT_EQ(mApp.mCursorKind, CURSOR_POINTER);
}

TEST_F(EditTest, SeeThroughFieldRedrawsWhatLiesBehind)
{
    WidgetTests::BoxFont aFont;
    std::vector<std::string> aLog;
    WidgetTests::ProbeWidget aBack("Back", &aLog);
    aBack.Resize(0, 0, 300, 100);
    mManager.AddWidget(&aBack);
    // A newly added widget lies on top, so it has to go to the back to be what the field covers.
    mManager.SendToBack(&aBack);
    // The flags are cleared by hand, so that what is seen afterwards comes from the one MarkDirty
    // call.
    aBack.mDirty = false;
    mEdit->mDirty = false;
    mEdit->MarkDirty();
    EXPECT_FALSE(aBack.mDirty) << "an opaque field covers what lies behind";
    // Colour 0 fills the field. With alpha 0 the widget behind shows through and has to be drawn
    // again first. The flags are cleared after the change, so that SetColor itself cannot cause
    // the result.
    mEdit->SetColor(0, Color(255, 255, 255, 0));
    mEdit->mDirty = false;
    aBack.mDirty = false;
    mEdit->MarkDirty();
    EXPECT_TRUE(aBack.mDirty);
    mManager.RemoveWidget(&aBack);
}

TEST_F(EditTest, GoldenField)
{
    auto aCanvas = ControlTests::MakeCanvas(130, 100);
    mEdit->Resize(5, 5, 120, 18);
    mEdit->SetText("Hello World");
    // Positions are set directly to get an exact state: characters 2 to 6 are selected and the
    // cursor stands at 7.
    mEdit->mAnchorPos = 2;
    mEdit->mCursorPos = 7; // "llo W" selected, focused
    ControlTests::DrawWidget(aCanvas.get(), mEdit.get());

    LogListener aListener;
    EditWidget aPlain(2, &aListener);
    aPlain.SetFont(&mFont);
    aPlain.Resize(5, 28, 120, 18);
    aPlain.SetText("Unfocused");
    // SetText put the cursor at 9, so the whole word counts as selected. Only the missing focus
    // keeps the selection from being painted.
    aPlain.mAnchorPos = 0; // selected but not shown without the focus
    ControlTests::DrawWidget(aCanvas.get(), &aPlain);

    EditWidget aPassword(3, &aListener);
    aPassword.SetFont(&mFont);
    aPassword.Resize(5, 51, 120, 18);
    aPassword.mPasswordChar = '*';
    aPassword.SetText("secret");
    // Removes the selection that SetText makes. The focus and the cursor's phase are set by hand,
    // as this field belongs to no manager.
    aPassword.mAnchorPos = -1;
    aPassword.mCursorShown = true;
    aPassword.mFocused = true; // a lone cursor after the mask
    ControlTests::DrawWidget(aCanvas.get(), &aPassword);

    EditWidget aColoured(4, &aListener);
    aColoured.SetFont(&mFont);
    aColoured.Resize(5, 74, 50, 20);
    aColoured.SetColor(0, Color(30, 30, 90));
    aColoured.SetColor(1, Color(200, 200, 0));
    aColoured.SetColor(2, Color(250, 250, 250));
    aColoured.SetText("scrolled far");
    aColoured.mAnchorPos = -1;
    // SetText does not scroll, so this has to be asked for. About 7 of the 12 characters fit into
    // a width of 50.
    aColoured.ScrollToCursor(false);
    aColoured.mFocused = true;
    aColoured.mCursorShown = false; // hidden blink phase: no cursor
    ControlTests::DrawWidget(aCanvas.get(), &aColoured);
    EXPECT_TRUE(ControlTests::MatchesWidgetGolden("editfields", aCanvas.get()));
}

// Random keys, characters, clicks, drags, limits and texts: the cursor, the anchor and the
// scroll position always stay inside the text, and drawing never reads past it. The seed is
// printed; TESSELON_SEED=<n> replays one.
TEST_F(EditTest, RandomEditingKeepsPositionsInsideTheText)
{
    // The seed appears in each failure message below, as the step number alone would not be enough
    // to repeat a run.
    const auto aSeed = static_cast<unsigned>(TestSupport::Seed("RandomEditingKeepsPositionsInsideTheText", 20261217u));
    std::mt19937 aRandom(aSeed);
    // Gives 0 to theCount - 1. The count must not be 0. The remainder is taken unsigned, so the
    // result is not negative.
    auto Pick = [&](int theCount) { return static_cast<int>(aRandom() % static_cast<unsigned>(theCount)); };
    auto aCanvas = ControlTests::MakeCanvas(200, 20);
    // Two lines, so that random pastes also go through the cut at the line break.
    mApp.CopyToClipboard("paste me\nnot me");
    static const int kKeys[] = {8, 9, 13, 16, 17, 35, 36, 37, 39, 46, 65, 90};
    for (int aStep = 0; aStep < 4000; ++aStep) {
        switch (Pick(12)) {
        case 0:
        case 1:
        case 2:
            // 32 to 126, the printable characters.
            mManager.CharInput(static_cast<char>(32 + Pick(95)));
            break;
        case 3:
            // Copy, paste, cut and undo as control characters, and a tab, which is not text for
            // the field.
            mManager.CharInput(static_cast<char>(std::array<int, 5>{3, 22, 24, 26, 9}[Pick(5)]));
            break;
        case 4:
        case 5: {
            // The 12 is the length of kKeys and has to follow it. A picked Tab (9) is passed over.
            const int aKey = kKeys[Pick(12)];
            // Shift and Ctrl are switched over and stay that way for later steps, so the other
            // events meet every combination of held keys.
            if (aKey == 16 || aKey == 17)
                mManager.mKeyDown[aKey] ? mManager.KeyUp(aKey) : mManager.KeyDown(aKey);
            else if (aKey != 9)
                Key(aKey);
            break;
        }
        case 6:
            // x runs from -10 to 209, so presses also land on both sides of the field. Press, drag
            // and release are picked independently and may come without each other or in any
            // order.
            mEdit->MouseDown(Pick(220) - 10, 5, std::array<int, 5>{1, 2, -1, -2, 3}[Pick(5)]);
            break;
        case 7:
            mEdit->MouseDrag(Pick(220) - 10, 5);
            break;
        case 8:
            mEdit->MouseUp(Pick(220) - 10, 5, 1);
            break;
        case 9:
            // Widths from 0 to 59, which includes fields too narrow for even one character.
            mEdit->Resize(0, 0, Pick(60), 20);
            break;
        case 10:
            // The limits may be 0 or fall below the length of the text already there, and the
            // password mask comes and goes in the middle of editing.
            mEdit->mMaxChars = Pick(3) == 0 ? -1 : Pick(40);
            mEdit->mMaxPixels = Pick(3) == 0 ? -1 : Pick(200);
            mEdit->mPasswordChar = Pick(4) == 0 ? '*' : 0;
            break;
        case 11:
            // Roughly every tenth time the text is replaced by up to 29 letters, possibly by none.
            // The frame update below runs in either case.
            if (Pick(10) == 0)
                mEdit->SetText(std::string(static_cast<size_t>(Pick(30)), 'w'));
            mManager.UpdateFrame();
            break;
        }
        // Checked after each step, so a failure names the event that broke the rule. The cursor
        // may equal the length, as it stands between characters, and -1 is allowed only for the
        // anchor.
        const int aLength = static_cast<int>(mEdit->mText.size());
        ASSERT_GE(mEdit->mCursorPos, 0) << "step " << aStep << " seed " << aSeed;
        ASSERT_LE(mEdit->mCursorPos, aLength) << "step " << aStep << " seed " << aSeed;
        ASSERT_GE(mEdit->mAnchorPos, -1) << "step " << aStep << " seed " << aSeed;
        ASSERT_LE(mEdit->mAnchorPos, aLength) << "step " << aStep << " seed " << aSeed;
        ASSERT_GE(mEdit->mLeftIndex, 0) << "step " << aStep << " seed " << aSeed;
        // Drawing every 50th step gives 80 drawings in states no script would think of, without
        // slowing down the whole run.
        if (aStep % 50 == 0)
            ControlTests::DrawWidget(aCanvas.get(), mEdit.get());
    }
}
