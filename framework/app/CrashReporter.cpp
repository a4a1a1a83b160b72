// The crash reporter: reading the report, the dry run, and the window with its three pages.
#include "framework/app/CrashReporter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "framework/app/CrashReport.h"
#include "framework/app/DemoFile.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/net/InternetManager.h"
#include "framework/util/StringUtils.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/ScrollbarWidget.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/Files.h"
#include "platform/WebAddress.h"
#include "platform/Window.h"

namespace Quib {

namespace {

// Option names, matched by Option(). The presence of kReportOption alone makes a reporter run.
// kDryRunOption's value is the file the dry run writes. kWithDemoOption is a bare flag and
// kDescribeOption stands in for the typed description; RunCrashReporter reads these two only in a
// dry run.
const char* const kReportOption = "--crash-report";
const char* const kPidOption = "--crash-pid";
const char* const kDryRunOption = "--crash-dry-run";
const char* const kWithDemoOption = "--crash-with-demo";
const char* const kDescribeOption = "--crash-describe";

const Color kFace(212, 208, 200);
const Color kCaption(10, 36, 106);
const Color kInk(0, 0, 0);

// "--name=value" or "--name" among the arguments; theValue gets the value.
bool Option(const std::vector<std::string>& theArguments, const std::string& theName, std::string* theValue)
{
    // The first match wins, so a later repeat of the same option is ignored.
    for (const std::string& anArgument : theArguments) {
        if (anArgument == theName) {
            // A bare "--name" clears the value, so callers cannot tell it from "--name=" with
            // nothing behind it.
            if (theValue != nullptr)
                theValue->clear();
            return true;
        }
        // The compared prefix includes the '=', so a longer option that merely begins with theName
        // does not match. "--crash-report=x" is matched over 15 characters and yields "x"; an
        // argument shorter than the prefix simply compares unequal.
        if (anArgument.compare(0, theName.size() + 1, theName + "=") == 0) {
            if (theValue != nullptr)
                *theValue = anArgument.substr(theName.size() + 1);
            return true;
        }
    }
    return false;
}

// A missing field and an empty one both come back as "", so callers need only test for empty. It
// uses find() because operator[] would insert the name and cannot be used on a const map.
std::string FieldOf(const std::map<std::string, std::string>& theFields, const char* theName)
{
    auto it = theFields.find(theName);
    return it != theFields.end() ? it->second : std::string();
}

std::string OrEmpty(const std::string& theText)
{
    return theText.empty() ? std::string("(empty)") : theText;
}

std::unique_ptr<MemoryImage> CheckBoxImage(QuibApp* theApp, bool theChecked)
{
    std::vector<uint32_t> aBits(13 * 13);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) {
            // The outermost pixels are the frame. The mark covers 3 to 9 both ways, a 7 by 7
            // square, which leaves a white ring two pixels wide between mark and frame.
            bool anEdge = x == 0 || y == 0 || x == 12 || y == 12;
            bool aMark = theChecked && x >= 3 && x <= 9 && y >= 3 && y <= 9;
            // Rows lie one after another without padding: x = 2, y = 1 is element 1 * 13 + 2 = 15.
            aBits[static_cast<size_t>(y * 13 + x)] = anEdge ? 0xFF404040u : aMark ? 0xFF000000u : 0xFFFFFFFFu;
        }
    auto anImage = std::make_unique<MemoryImage>(theApp);
    anImage->SetBits(aBits.data(), 13, 13);
    return anImage;
}

} // namespace

// ---- The report's data ---------------------------------------------------------------------------------

const std::vector<std::string>& CrashReporterOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A new option has to be added here as well as to the constants above.
    static const std::vector<std::string> kOptions = {kReportOption, kPidOption, kDryRunOption, kWithDemoOption,
                                                      kDescribeOption};
    return kOptions;
}

bool IsCrashReporterRun(const std::vector<std::string>& theArguments)
{
    return Option(theArguments, kReportOption, nullptr);
}

// Polls until the process is gone (true) or the time is up (false). Signal 0 delivers nothing and
// only asks whether the process can be signalled; any failure of kill counts as ended. The steady
// clock keeps the limit right when the system time is changed.
bool WaitForProcessEnd(int thePid, int theMilliseconds)
{
    auto anEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(theMilliseconds);
    // The test for a positive id matters: kill takes 0 and negative numbers as process groups.
    // Text that atoi cannot read becomes 0, so it means no wait at all.
    while (thePid > 0 && ::kill(thePid, 0) == 0) {
        if (std::chrono::steady_clock::now() >= anEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

namespace {

// Largest files the reporter reads, checked before reading: the handler writes a report of some
// hundreds of KiB (its text, the memory map, the fields); a symbol map of a large program is a few
// MiB; a demo is refused beyond what a buffer may hold.
constexpr size_t kMaxReportFileSize = 4u << 20;
// Shifting by 20 counts in MiB: 1 for the fields, 64 for the map, 256 for the demo.
constexpr size_t kMaxFieldsFileSize = 1u << 20;
constexpr size_t kMaxMapFileSize = 64u << 20;
constexpr size_t kMaxDemoFileSize = 256u << 20;

} // namespace

// Only the report itself is required. When the fields, the map or the demo cannot be read, loading
// goes on without them and still returns true. It expects a fresh object, since fields and a demo
// from an earlier call are not cleared first.
bool CrashReportData::Load(const std::string& theReportPath, std::string* theError)
{
    mReportPath = theReportPath;
    std::vector<uint8_t> aBytes;
    if (!Platform::ReadWholeFile(theReportPath, &aBytes, theError, kMaxReportFileSize))
        return false;
    std::string aRaw(aBytes.begin(), aBytes.end());
    std::vector<uint8_t> aFieldBytes;
    // A bare file name has no folder part; "." then keeps the path relative, where an empty folder
    // would give "/crash-fields.txt" in the root.
    std::string aFolder = DirectoryOf(theReportPath);
    // No error text is asked for, because a missing file is acceptable: mFields stays empty, and
    // with it the server, so the report can be read but not sent.
    if (Platform::ReadWholeFile((aFolder.empty() ? std::string(".") : aFolder) + "/crash-fields.txt", &aFieldBytes,
                                nullptr, kMaxFieldsFileSize))
        mFields = ReadCrashFields(std::string(aFieldBytes.begin(), aFieldBytes.end()));

    // The title names the raw address, also once the report shows symbols.
    mTitle = FieldOf(mFields, "title");
    // The marker is 17 characters long and the address after it 13: four digits, a colon and eight
    // digits. Since the whole marker was found, the start given to substr cannot lie beyond the
    // text; a report that ends early just gives a shorter title.
    size_t aLogical = aRaw.find("Logical Address: ");
    if (mTitle.empty())
        mTitle = "Exception at " + (aLogical != std::string::npos ? aRaw.substr(aLogical + 17, 13) : std::string("?"));

    // Symbol names from the failed program's map; the report keeps them from now on.
    mReport = aRaw;
    std::vector<uint8_t> aMapBytes;
    const std::string aProgram = FieldOf(mFields, "program");
    // The map is looked for beside the program, as its path plus ".map". The report file is
    // rewritten only when a name was really put in, and a failed write is not an error: mReport
    // already holds the names for this run.
    if (!aProgram.empty() && Platform::ReadWholeFile(aProgram + ".map", &aMapBytes, nullptr, kMaxMapFileSize)) {
        SymbolMap aMap;
        aMap.Read(std::string(aMapBytes.begin(), aMapBytes.end()));
        LookupMapSymbol(mReport, aMap);
        if (mReport != aRaw)
            Platform::WriteFileAtomic(theReportPath, mReport);
    }

    // Trailing slashes go first, so that the check below sees the address in its final form. A
    // refused address is emptied, which CanSend() reports as no server at all; the window and the
    // dry run both rely on that.
    mServer = FieldOf(mFields, "server");
    while (!mServer.empty() && mServer.back() == '/')
        mServer.pop_back();
    if (!mServer.empty() && !Platform::IsSafeWebAddress(mServer))
        mServer.clear();

    // The demo counts only when the program was recording, wrote it after the failure, and it
    // reads as a whole demo.
    const std::string aDemo = FieldOf(mFields, "demofile");
    // The comparison below allows the file's time to lie one before the failure's: with a failure
    // at 1000, a demo written at 999 still counts and one at 998 does not.
    int64_t aWritten = 0;
    const int64_t aFailed = std::atoll(FieldOf(mFields, "time").c_str());
    std::vector<uint8_t> aDemoBytes;
    if (FieldOf(mFields, "recording") == "1" && !aDemo.empty() && Platform::GetModifiedTime(aDemo, &aWritten) &&
        aWritten + 1 >= aFailed && Platform::ReadWholeFile(aDemo, &aDemoBytes, nullptr, kMaxDemoFileSize)) {
        DemoFileData aData;
        std::vector<DemoStreamCommand> aCommands;
        std::string anError;
        // Parsing and decoding serve only as a test here, and their results are dropped. What is
        // kept is the file's bytes as they were read, and mDemoPath and mDemo are set together or
        // not at all.
        if (ParseDemoFile(aDemoBytes.data(), aDemoBytes.size(), nullptr, &aData, &anError) &&
            DecodeDemoStream(aData, &aCommands, &anError)) {
            mDemoPath = aDemo;
            mDemo.assign(aDemoBytes.begin(), aDemoBytes.end());
        }
    }
    return true;
}

bool CrashReportData::CanSend() const
{
    return !mServer.empty();
}

// The part of mServer between "://" and the next '/'. With a scheme of four letters the separator
// is found at 4 and the host starts at 7; without a scheme it starts at 0. A port stays part of
// the result.
std::string CrashReportData::Host() const
{
    size_t aStart = mServer.find("://");
    aStart = aStart == std::string::npos ? 0 : aStart + 3;
    size_t anEnd = mServer.find('/', aStart);
    return mServer.substr(aStart, anEnd == std::string::npos ? std::string::npos : anEnd - aStart);
}

// Builds the bytes that go out. It must stay in step with WhatIsSent(): both start from the same
// MakeCrashUpload call, and anything added to only one of them would make the list shown to the
// player untrue.
std::string CrashReportData::Request(const std::string& theUserText, bool theWithDemo) const
{
    CrashUpload anUpload = MakeCrashUpload(mFields, theUserText, mTitle, mReport);
    // The choice has no effect when there is no demo, so callers may pass it on unchecked.
    anUpload.mWithDemo = theWithDemo && HasDemo();
    if (anUpload.mWithDemo)
        anUpload.mDemo = mDemo;
    return CrashUploadRequest(anUpload, Host());
}

// Describes the upload for the player, one line for each field. The values come from
// MakeCrashUpload and so are already cut to the sending limits. The report appears only as a line
// count, taken from the cut text, and the demo only as its size in bytes.
std::vector<std::string> CrashReportData::WhatIsSent(const std::string& theUserText, bool theWithDemo) const
{
    CrashUpload anUpload = MakeCrashUpload(mFields, theUserText, mTitle, mReport);
    std::vector<std::string> aLines;
    for (const auto& [aName, aValue] : anUpload.mFields) {
        if (aName == "errortext")
            aLines.push_back("errortext: the report shown before (" + std::to_string(SplitLines(aValue).size()) +
                             " lines)");
        else
            aLines.push_back(aName + ": " + OrEmpty(aValue));
    }
    if (theWithDemo && HasDemo())
        aLines.push_back("demofile: the recording of this session (" + std::to_string(mDemo.size()) + " bytes)");
    return aLines;
}

// ---- The window -----------------------------------------------------------------------------------------

// Draws the page's face, its caption and its texts; the controls lie in front of it.
class CrashReportPage : public Widget {
public:
    // One text of the page, wrapped to mWidth. The font is borrowed from the app, which deletes
    // the page before its fonts.
    struct Block {
        int mX;
        int mY;
        int mWidth;
        Font* mFont;
        std::string mText;
    };

    explicit CrashReportPage(CrashReportApp* theApp) : mApp(theApp) { }

    // Paints from back to front: the face over everything, the caption bar, then the texts. Each
    // of these sets its own colour, so the order of the steps has to be kept.
    void Draw(Graphics* g) override
    {
        g->SetColor(kFace);
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(kCaption);
        g->FillRect(0, 0, mWidth, 28);
        if (mApp->mBoldFont != nullptr) {
            g->SetFont(mApp->mBoldFont);
            g->SetColor(Color(255, 255, 255));
            g->DrawString(mCaption, 12, 19);
        }
        g->SetColor(kInk);
        for (const Block& aBlock : mBlocks) {
            if (aBlock.mFont == nullptr)
                continue;
            g->SetFont(aBlock.mFont);
            DrawWrappedText(g, Rect(aBlock.mX, aBlock.mY, aBlock.mWidth, 0), aBlock.mText, -1, -1);
        }
    }

    CrashReportApp* mApp;
    std::string mCaption;
    // Refilled by ShowPage on each change of page. On the progress page the first block has to be
    // the status text, because UpdateFrames rewrites it in place.
    std::vector<Block> mBlocks;
};

CrashReportApp::CrashReportApp(CrashReportData theData) : mData(std::move(theData))
{
    mProdName = "CrashReport";
    mTitle = "Fatal Error!";
    mOnlyAllowOneCopyToRun = false;
    mNoSoundNeeded = true;
    // Nothing of the failed program's own is touched: no ad list, no settings.
    delete mInternetManager;
    mInternetManager = nullptr;
}

// Takes things down in the reverse order of use: the controls first, which hold the fonts and the
// check box images, then the page behind them, and the fonts and images last.
CrashReportApp::~CrashReportApp()
{
    ClearControls();
    FlushDeletedWidgets();
    if (mBackground != nullptr && mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(mBackground);
    delete mBackground;
    delete mUpload;
    delete mTextFont;
    delete mBoldFont;
    delete mFixedFont;
    delete mBoxOff;
    delete mBoxOn;
}

bool CrashReportApp::ChangeDirHook(const char*)
{
    return true;
}

// The base class goes first, and nothing is created here if it fails. The fonts and images must
// exist before ShowPage, which measures the report's lines with mFixedFont. The page is added
// before any control so that the controls lie in front of it.
AppStatus CrashReportApp::Init()
{
    AppStatus aStatus = QuibApp::Init();
    if (aStatus != AppStatus::Ok)
        return aStatus;
    mTextFont = new SysFont(this, "Tahoma", 9);
    mBoldFont = new SysFont(this, "Arial", 9, 0, true);
    mFixedFont = new SysFont(this, "Courier New", 8);
    // release() hands the image to the raw member; the destructor deletes it.
    mBoxOff = CheckBoxImage(this, false).release();
    mBoxOn = CheckBoxImage(this, true).release();
    auto* aPage = new CrashReportPage(this);
    aPage->Resize(0, 0, mWidth, mHeight);
    mBackground = aPage;
    mWidgetManager->AddWidget(mBackground);
    ShowPage(PAGE_REPORT);
    return AppStatus::Ok;
}

// Finds a button of the page now shown, or null when that page has none with this id. The cast is
// needed because mControls mixes kinds of widgets. The pointer is good only until the next
// ShowPage, which replaces all controls.
ButtonWidget* CrashReportApp::Button(int theId) const
{
    for (Widget* aWidget : mControls)
        if (auto* aButton = dynamic_cast<ButtonWidget*>(aWidget); aButton != nullptr && aButton->mId == theId)
            return aButton;
    return nullptr;
}

// The text of the current page in order: caption, blocks, then the lines of the list if the page
// has one. Before Init has made the page the result is empty.
std::vector<std::string> CrashReportApp::PageLines() const
{
    std::vector<std::string> aLines;
    auto* aPage = static_cast<CrashReportPage*>(mBackground);
    if (aPage == nullptr)
        return aLines;
    aLines.push_back(aPage->mCaption);
    for (const CrashReportPage::Block& aBlock : aPage->mBlocks)
        aLines.push_back(aBlock.mText);
    if (mReportList != nullptr)
        for (const std::string& aLine : mReportList->mLines)
            aLines.push_back(aLine);
    return aLines;
}

void CrashReportApp::ClearControls()
{
    // Taken out of the manager at once, though their deletion waits, so that the old controls do
    // not share the window with those of the next page.
    for (Widget* aWidget : mControls) {
        if (mWidgetManager != nullptr)
            mWidgetManager->RemoveWidget(aWidget);
    }
    // A page changes from its own buttons' notifications: the old controls go after the current
    // step, lists before their bars (a list may still talk to its bar).
    std::stable_partition(mControls.begin(), mControls.end(),
                          [](Widget* theWidget) { return dynamic_cast<ListWidget*>(theWidget) != nullptr; });
    for (Widget* aWidget : mControls)
        SafeDeleteWidget(aWidget);
    mControls.clear();
    // These point at widgets that mControls owned. UpdateFrames, ShowPage and OnButtonRelease test
    // them for null to learn whether the current page has the control, so they must not outlive
    // it.
    mDescription = nullptr;
    mDemoChoice = nullptr;
    mReportList = nullptr;
    mReportBar = nullptr;
}

// Makes a button that reports to OnButtonRelease under theId. Being in mControls, it is removed
// with the page by ClearControls.
ButtonWidget* CrashReportApp::AddButton(int theId, const std::string& theLabel, int x, int y, int theWidth)
{
    auto* aButton = new ButtonWidget(theId, this);
    aButton->mLabel = theLabel;
    aButton->SetFont(mBoldFont);
    aButton->Resize(x, y, theWidth, 26);
    mControls.push_back(aButton);
    mWidgetManager->AddWidget(aButton);
    return aButton;
}

// Replaces the whole page: saves what was entered, drops the old controls, then builds the new
// ones and their texts. Nothing of a page survives except what is kept in members such as
// mUserText, mWithDemo and mStatusText.
void CrashReportApp::ShowPage(Page thePage)
{
    // Must come before ClearControls, which nulls both pointers, and while mPage still names the
    // page being left.
    if (mPage == PAGE_DETAILS && mDescription != nullptr)
        mUserText = mDescription->mText;
    if (mPage == PAGE_DETAILS && mDemoChoice != nullptr)
        mWithDemo = mDemoChoice->mChecked;
    ClearControls();
    mPage = thePage;
    auto* aPage = static_cast<CrashReportPage*>(mBackground);
    aPage->mBlocks.clear();
    const int aLeft = 16;
    const int aWidth = mWidth - 2 * aLeft;
    auto aText = [&](int y, Font* theFont, const std::string& theText) {
        aPage->mBlocks.push_back(CrashReportPage::Block{aLeft, y, aWidth, theFont, theText});
    };
    switch (thePage) {
    case PAGE_REPORT: {
        aPage->mCaption = "Fatal Error!";
        std::string anIntro = "An unexpected error has occured!  Pressing 'Send Report' will send us helpful debugging "
                              "information that may help us resolve this issue in the future.";
        const std::string aContact = FieldOf(mData.mFields, "contact");
        if (!aContact.empty())
            anIntro += "\n\nYou can also contact us directly at " + aContact + ".";
        aText(48, mBoldFont, anIntro);
        aText(96, mTextFont,
              mData.CanSend() ? "Nothing is sent until you have seen everything that would be sent and said yes."
                              : "No address is set for sending reports, so this report can only be read and copied.");
        // List and bar need each other, so the list is made without a bar, the bar is given the
        // list, and the list then gets its bar.
        mReportList = new ListWidget(ID_REPORT_LIST, mFixedFont, nullptr);
        mReportBar = new ScrollbarWidget(ID_REPORT_BAR, mReportList);
        mReportList->mScrollbar = mReportBar;
        mReportList->Resize(aLeft, 120, aWidth - 16, 270);
        mReportBar->ResizeScrollbar(aLeft + aWidth - 16, 120, 16, 270);
        // Long lines wrap at a blank, their rest indented, so that nothing is cut off.
        const int aRoom = aWidth - 16 - 8;
        for (const std::string& aLine : SplitLines(mData.mReport)) {
            std::string aRest = aLine;
            // Looks backwards for the last blank up to which the text fits. If eight characters
            // fit, "abc def ghi" breaks at 8: "abc def" is added without its blank and "    ghi"
            // goes round again.
            while (mFixedFont->StringWidth(aRest) > aRoom) {
                size_t aBreak = aRest.size();
                while (aBreak > 0 &&
                       (aRest[aBreak - 1] != ' ' || mFixedFont->StringWidth(aRest.substr(0, aBreak)) > aRoom))
                    --aBreak;
                // No blank was found, or only one within the four-blank indent. Breaking there
                // would put the same indent back and never end, so the long word stays whole on
                // its line. Beyond 4, each round makes the rest shorter.
                if (aBreak <= 4)
                    break;
                mReportList->AddLine(aRest.substr(0, aBreak - 1), false);
                aRest = "    " + aRest.substr(aBreak);
            }
            mReportList->AddLine(aRest.empty() ? " " : aRest, false);
        }
        mControls.push_back(mReportList);
        mControls.push_back(mReportBar);
        mWidgetManager->AddWidget(mReportList);
        mWidgetManager->AddWidget(mReportBar);
        aText(398, mTextFont, "This report is kept in " + mData.mReportPath);
        ButtonWidget* aSend = AddButton(ID_SEND, "Send Report", aLeft, 440, 188);
        if (!mData.CanSend()) {
            aSend->SetDisabled(true);
            aSend->SetColor(0, Color(128, 128, 128));
            aSend->SetColor(1, Color(128, 128, 128));
        }
        AddButton(ID_COPY, "Copy to Clipboard", aLeft + 204, 440, 188);
        AddButton(ID_CLOSE, "Close Now", aLeft + 408, 440, aWidth - 408);
        break;
    }
    case PAGE_DETAILS: {
        aPage->mCaption = "Error Details";
        aText(48, mBoldFont,
              "Please help us out by providing as much information as you can about this crash. Is this the first time "
              "it happened? Have you used other Venmoor Brisvane games successfully before? Have you upgraded your "
              "drivers or any software recently that may be interfering with this program?");
        mDescription = new EditWidget(ID_DESCRIPTION, nullptr);
        mDescription->SetFont(mTextFont);
        // The same number as kCrashUserTextSent, and best changed together with it: a longer text
        // could be typed here but would be cut when sent.
        mDescription->mMaxChars = 2000;
        mDescription->SetText(mUserText);
        mDescription->Resize(aLeft, 120, aWidth, 22);
        mControls.push_back(mDescription);
        mWidgetManager->AddWidget(mDescription);
        mWidgetManager->SetFocus(mDescription);
        int y = 154;
        if (mData.HasDemo()) {
            // Starts from the choice kept in mWithDemo. The two images are shared and belong to
            // the app, not to the check box.
            mDemoChoice = new Checkbox(mBoxOff, mBoxOn, ID_DEMO, nullptr);
            mDemoChoice->mChecked = mWithDemo;
            mDemoChoice->Resize(aLeft, y + 2, 13, 13);
            mControls.push_back(mDemoChoice);
            mWidgetManager->AddWidget(mDemoChoice);
            aPage->mBlocks.push_back(CrashReportPage::Block{
                aLeft + 22, y, aWidth - 22, mTextFont,
                "Also send the recording of this session. It holds every key you pressed (names you typed among "
                "them) and what the game read from its files."});
            y += 40;
        }
        aText(y, mBoldFont, "This is everything that will be sent, to " + mData.mServer + ":");
        auto* aList = new ListWidget(ID_REPORT_LIST, mTextFont, nullptr);
        // The bottom edge stays at 420, above the buttons at 440, whatever lies over the list.
        // With the demo row y is 194 and the list is 204 high; without it y is 154 and the height
        // 244.
        aList->Resize(aLeft, y + 22, aWidth, 420 - (y + 22));
        mControls.push_back(aList);
        mWidgetManager->AddWidget(aList);
        // Sharing mReportList with the first page lets UpdateFrames refresh this list and
        // PageLines read it.
        mReportList = aList;
        for (const std::string& aLine : mData.WhatIsSent(mUserText, mWithDemo))
            aList->AddLine(aLine, false);
        AddButton(ID_CONTINUE, "Continue", aLeft, 440, 188);
        AddButton(ID_ABORT_DETAILS, "Abort", aLeft + aWidth - 188, 440, 188);
        break;
    }
    case PAGE_PROGRESS:
        aPage->mCaption = "Submitting Report";
        // Counting starts afresh for each attempt, since Retry comes through here again.
        mProgressUpdates = 0;
        mStatusText = CrashProgressText(0);
        aText(200, mBoldFont, mStatusText);
        AddButton(ID_ABORT_UPLOAD, "Abort", (mWidth - 96) / 2, 240, 96);
        break;
    case PAGE_RESULT:
        // Shows mStatusText as it stands, so the caller has to set it before changing to this
        // page. The transfer's result then decides between a single Close button and Retry with
        // Cancel.
        aText(200, mBoldFont, mStatusText);
        if (mUpload != nullptr && mUpload->mResult == TRANSFER_DONE) {
            aPage->mCaption = "Report Sent";
            AddButton(ID_DONE, "Close", (mWidth - 96) / 2, 280, 96);
        } else {
            aPage->mCaption = "Connection Failed";
            AddButton(ID_RETRY, "Retry", mWidth / 2 - 104, 280, 96);
            AddButton(ID_DONE, "Cancel", mWidth / 2 + 8, 280, 96);
        }
        break;
    }
    mBackground->MarkDirty();
    WidgetsMarkAllDirty();
}

// Starts an attempt, the first or a retry, with one transfer object used for all of them. The
// request is built from mUserText and mWithDemo, not from the controls, which no longer exist when
// Retry is pressed.
void CrashReportApp::StartUpload()
{
    if (!mData.CanSend())
        return;
    if (mUpload == nullptr) {
        mUpload = new HTTPTransfer();
        mUpload->SetMaxSize(64 * 1024);
    }
    ++mUploads;
    mUpload->SendRequest(mData.mServer, mData.Request(mUserText, mWithDemo));
    ShowPage(PAGE_PROGRESS);
}

// Called again and again while the window is open. It does two separate jobs: keeping the list of
// the details page current, and following the transfer on the progress page until it ends one way
// or the other.
void CrashReportApp::UpdateFrames()
{
    QuibApp::UpdateFrames();
    if (mPage == PAGE_DETAILS && mReportList != nullptr) {
        // The list follows what the player types and chooses.
        std::string aText = mDescription != nullptr ? mDescription->mText : std::string();
        bool aWithDemo = mDemoChoice != nullptr && mDemoChoice->mChecked;
        std::vector<std::string> aLines = mData.WhatIsSent(aText, aWithDemo);
        // Refilled only when something changed, so that an idle page is not rebuilt and redrawn at
        // each update.
        if (aLines != mReportList->mLines) {
            mReportList->RemoveAll();
            for (const std::string& aLine : aLines)
                mReportList->AddLine(aLine, false);
            mReportList->MarkDirty();
        }
    }
    if (mPage != PAGE_PROGRESS || mUpload == nullptr)
        return;
    ++mProgressUpdates;
    auto* aPage = static_cast<CrashReportPage*>(mBackground);
    // A hundred updates count as one second: at 250 the text is that of second 2.
    std::string aText = CrashProgressText(mProgressUpdates / 100);
    if (aText != mStatusText && !aPage->mBlocks.empty()) {
        mStatusText = aText;
        aPage->mBlocks[0].mText = aText;
        mBackground->MarkDirty();
    }
    int32_t aResult = mUpload->GetResultCode();
    // Both codes mean there is no outcome yet. Of the rest, only TRANSFER_DONE is a success; any
    // other code is shown as a failure with its name.
    if (aResult == TRANSFER_PENDING || aResult == TRANSFER_IDLE)
        return;
    if (aResult == TRANSFER_DONE) {
        mStatusText = "The report was sent. Thank you for your help.";
    } else {
        mStatusText = "Failed to connect to Venmoor servers.  Please check your Internet connection.\nIf you are on a "
                      "dial-up connection, you may have to manually connect to your ISP.\n\n(" +
                      std::string(TransferResultName(aResult)) + ")";
    }
    ShowPage(PAGE_RESULT);
}

void CrashReportApp::OnButtonRelease(int theId)
{
    switch (theId) {
    case ID_SEND:
        if (mData.CanSend())
            ShowPage(PAGE_DETAILS);
        break;
    case ID_COPY:
        CopyToClipboard(mData.mReport);
        break;
    case ID_CONTINUE:
        // Read here because StartUpload builds the request before its ShowPage would save the
        // controls.
        if (mDescription != nullptr)
            mUserText = mDescription->mText;
        mWithDemo = mDemoChoice != nullptr && mDemoChoice->mChecked;
        StartUpload();
        break;
    case ID_ABORT_UPLOAD:
        // Stops the transfer where it is; nothing more goes out, and the reporter ends.
        if (mUpload != nullptr)
            mUpload->Abort();
        Shutdown();
        break;
    case ID_RETRY:
        StartUpload();
        break;
    case ID_CLOSE:
    case ID_ABORT_DETAILS:
    case ID_DONE:
        Shutdown();
        break;
    default:
        break;
    }
}

// Runs the reporter from its options: waits, loads, then does the dry run or opens the window.
// Returns 1 when the report cannot be read, the dry run's file cannot be written or Init fails,
// and 0 otherwise.
int RunCrashReporter(const std::vector<std::string>& theArguments)
{
    std::string aReport;
    Option(theArguments, kReportOption, &aReport);
    std::string aPid;
    // The wait comes before Load so that the failed program can finish writing its files, the demo
    // among them. After ten seconds loading goes ahead anyway; the result is not looked at.
    if (Option(theArguments, kPidOption, &aPid))
        WaitForProcessEnd(std::atoi(aPid.c_str()), 10000);
    CrashReportData aData;
    std::string anError;
    if (!aData.Load(aReport, &anError)) {
        std::fprintf(stderr, "crash report: %s\n", anError.c_str());
        return 1;
    }
    std::string anOut;
    // Uses the same WhatIsSent and Request as the window but sends nothing. It stands before the
    // screen test below, so it also works headless. Without a server the file ends after the
    // "Request:" line.
    if (Option(theArguments, kDryRunOption, &anOut)) {
        std::string aDescription;
        Option(theArguments, kDescribeOption, &aDescription);
        const bool aWithDemo = Option(theArguments, kWithDemoOption, nullptr);
        std::string aText =
            "Report: " + aReport +
            "\nServer: " + (aData.CanSend() ? aData.mServer : std::string("(none set: nothing can be sent)")) +
            "\nDemo: " + (aData.HasDemo() ? aData.mDemoPath : std::string("(none)")) + "\nWould send:\n";
        for (const std::string& aLine : aData.WhatIsSent(aDescription, aWithDemo))
            aText += "  " + aLine + "\n";
        aText += "Request:\n";
        if (aData.CanSend())
            aText += aData.Request(aDescription, aWithDemo);
        if (!Platform::WriteFileAtomic(anOut, aText, &anError)) {
            std::fprintf(stderr, "crash report: %s\n", anError.c_str());
            return 1;
        }
        return 0;
    }
    // Without a screen nobody could answer the window, and it would wait for ever.
    if (std::string(Platform::GetWindowSystem().Name()) == "headless") {
        std::fprintf(stderr, "crash report: %s\n", aReport.c_str());
        return 0;
    }
    // aData is moved from here and must not be used afterwards.
    CrashReportApp anApp(std::move(aData));
    if (anApp.Init() != AppStatus::Ok)
        return 1;
    anApp.Start();
    anApp.Shutdown();
    return 0;
}

} // namespace Quib
