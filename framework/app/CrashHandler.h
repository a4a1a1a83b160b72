// The crash handler: a fault anywhere in the program writes a report into the player's folder and
// starts a separate reporter process that shows it; then the program ends as the fault would have
// ended it.
#pragma once

#include <string>
#include <vector>

namespace Quib {

class QuibApp;

// Installed by the program's entry function (never by a library's start-up, so that tests and
// tools keep their usual crash behaviour), for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and
// SIGABRT, on an alternate signal stack (so that a stack overflow is reported too).
//
// In the handler only async-signal-safe calls are made: the report is formatted into a buffer of
// its own and written whole ("crash.txt", by a rename) with the fields the reporter needs beside it
// ("crash-fields.txt"); the reporter is started (its program and arguments were prepared at
// installation); then, only if a demo was being recorded and the fault is on the thread that
// records it, the recording is closed and written as a last, riskier step, bounded by an alarm;
// finally the signal's default action ends the process. A fault on any other thread leaves the
// demo out (the recording thread may be in the middle of changing it), and the report says so.
//
// The report, for x86-64 (registers as the processor names them):
//   Exception: NAME (code 0xC0000005) at address 00005555555551A9 in thread 1A2B
//   Data Address: 0000000000000000             (faults that name an address)
//   Signal: 11 (code 1)
//   Module: tesselon
//   Logical Address: 0001:000051A9             (module number : offset from the module's base)
//   (blank)
//   one line per frame: PC, frame pointer, module:offset, module file (a frame-pointer walk whose
//   every read is checked first)
//   (blank)
//   RAX RBX RCX / RDX RSI RDI / R8 R9 R10 / R11 R12 R13 / R14 R15 / RIP RSP  RBP (64 bits each);
//   CS SS DS ES FS GS (DS and ES are not saved on x86-64: 0000); Flags (32 bits)
//   (blank)
//   System: <kernel name, release, version, machine>
//   the application's lines (QuibApp::GetCrashInfo), as last noted
//   "Demo: left out; ..."                      (a demo being recorded by another thread)
// Module 0001 is the program itself, whose symbol map ("<program>.map") the reporter reads; other
// modules count on from 0002 in the order the system lists them; 0000 is no module.
class CrashHandler {
public:
    // theReportFolder: where the report goes (empty: Platform::UserDataFolder()). theReporter: the
    // program started with the report (empty: this program), given "--crash-report=<report>",
    // "--crash-pid=<pid>" and then theReporterArgs. False when there is no folder to write to.
    static bool Install(const std::string& theReportFolder = "", const std::string& theReporter = "",
                        const std::vector<std::string>& theReporterArgs = {});
    // Puts back the handlers that were there before.
    static void Uninstall();
    static bool IsInstalled();

    // The application whose lines the report carries (its constructor sets it, its destructor
    // clears it).
    static void SetApp(QuibApp* theApp);
    static QuibApp* GetApp();
    // Takes the application's crash lines and the reporter's fields now (the handler cannot build
    // text); the application calls it after its start and then about once a second.
    static void NoteAppInfo();

    // Gives the calling thread an alternate signal stack for as long as it runs, so that its
    // stack overflow is reported too. The installing thread has one already.
    static void PrepareThread();

    // The report's path ("crash.txt" in the report folder); empty before Install.
    static std::string ReportPath();
    // The reporter's fields' path ("crash-fields.txt" beside the report).
    static std::string FieldsPath();

    // Fails on purpose, as at once as a real fault would ("-crash").
    [[noreturn]] static void CrashNow();
};

} // namespace Quib
