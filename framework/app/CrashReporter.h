// The crash reporter: a process of its own, started by the crash handler of a program that failed,
// that shows the report, says exactly what sending it would send, and sends it only when the
// player asks for it.
//
//   PROGRAM --crash-report=FILE [--crash-pid=PID] [--crash-dry-run=OUT [--crash-with-demo]
//           [--crash-describe=TEXT]]
//
// --crash-report   the report the handler wrote ("crash.txt"; its fields lie beside it)
// --crash-pid      the failed process: the reporter waits for it to end before it reads the demo
// --crash-dry-run  no window and nothing sent: OUT gets what would be sent (for tests and for a
//                  player who wants to look first), with the demo only given --crash-with-demo
//                  and --crash-describe as the player's description
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/app/QuibApp.h"

namespace Quib {

class ButtonWidget;
class Checkbox;
class EditWidget;
class Font;
class HTTPTransfer;
class ListWidget;
class MemoryImage;
class ScrollbarWidget;
class Widget;

// The reporter's options besides the launcher's ("--crash-report" and the others above).
const std::vector<std::string>& CrashReporterOptions();
// Whether theArguments (the program's own arguments) ask for the reporter.
bool IsCrashReporterRun(const std::vector<std::string>& theArguments);
// Runs the reporter with the platform's services installed; its exit code.
int RunCrashReporter(const std::vector<std::string>& theArguments);

// A report as the reporter sees it.
struct CrashReportData {
    std::string mReportPath;
    std::string mReport; // with symbol names from the program's map
    std::string mTitle;  // "Exception at SSSS:OOOOOOOO"
    std::map<std::string, std::string> mFields;
    std::string mServer;   // where reports go ("https://host[:port]"); empty: nowhere is set
    std::string mDemoPath; // the demo recorded until the failure, when it was written whole
    std::string mDemo;

    // Reads the report and its fields, puts symbol names in (the map "<program>.map" beside the
    // failed program) and writes the report back with them, and takes the demo when the failed
    // program was recording one and wrote it whole after the failure. False when the report
    // cannot be read.
    bool Load(const std::string& theReportPath, std::string* theError);

    bool CanSend() const;
    bool HasDemo() const { return !mDemoPath.empty(); }
    // The request sending makes: the demo only when the player chose it.
    std::string Request(const std::string& theUserText, bool theWithDemo) const;
    // One line for each thing sent, as the player is shown it.
    std::vector<std::string> WhatIsSent(const std::string& theUserText, bool theWithDemo) const;
    // The "Host" of mServer ("host" or "host:port").
    std::string Host() const;
};

// Waits until the process thePid has ended, at most theMilliseconds; true when it has.
bool WaitForProcessEnd(int thePid, int theMilliseconds);

// The reporter's window: the report with "Send Report", "Copy to Clipboard" and "Close Now"; then
// the description, the choice of the demo and the list of what will be sent, with "Continue" and
// "Abort"; then the upload's progress, whose "Abort" really stops it.
class CrashReportApp : public QuibApp {
public:
    enum Page { PAGE_REPORT, PAGE_DETAILS, PAGE_PROGRESS, PAGE_RESULT };
    enum ControlId {
        ID_SEND = 1,
        ID_COPY,
        ID_CLOSE,
        ID_CONTINUE,
        ID_ABORT_DETAILS,
        ID_ABORT_UPLOAD,
        ID_RETRY,
        ID_DONE,
        ID_DEMO,
        ID_DESCRIPTION,
        ID_REPORT_LIST,
        ID_REPORT_BAR,
    };

    explicit CrashReportApp(CrashReportData theData);
    ~CrashReportApp() override;

    AppStatus Init() override;
    bool ChangeDirHook(const char* theExeFolder) override;
    void UpdateFrames() override;
    void OnButtonRelease(int theId) override;

    Page GetPage() const { return mPage; }
    // What the progress page says now, and the result page's text.
    std::string StatusText() const { return mStatusText; }
    const CrashReportData& Data() const { return mData; }
    EditWidget* Description() const { return mDescription; }
    Checkbox* DemoChoice() const { return mDemoChoice; }
    ButtonWidget* Button(int theId) const;
    // Every text line drawn on the current page (for tests and for looking at it).
    std::vector<std::string> PageLines() const;
    // How many uploads were started.
    int Uploads() const { return mUploads; }

    HTTPTransfer* mUpload = nullptr; // owned

private:
    friend class CrashReportPage;

    void ShowPage(Page thePage);
    void ClearControls();
    ButtonWidget* AddButton(int theId, const std::string& theLabel, int x, int y, int theWidth);
    void StartUpload();

    CrashReportData mData;
    Page mPage = PAGE_REPORT;
    Widget* mBackground = nullptr;
    std::vector<Widget*> mControls; // owned, on the manager while their page shows
    EditWidget* mDescription = nullptr;
    Checkbox* mDemoChoice = nullptr;
    ListWidget* mReportList = nullptr;
    ScrollbarWidget* mReportBar = nullptr;
    Font* mTextFont = nullptr;      // owned
    Font* mBoldFont = nullptr;      // owned
    Font* mFixedFont = nullptr;     // owned
    MemoryImage* mBoxOff = nullptr; // owned
    MemoryImage* mBoxOn = nullptr;  // owned
    std::string mUserText;
    bool mWithDemo = false;
    std::string mStatusText;
    int mUploads = 0;
    int mProgressUpdates = 0;
};

} // namespace Quib
