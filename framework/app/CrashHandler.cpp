// The crash handler. Everything the signal handler touches is prepared beforehand in static
// storage: paths, the reporter's arguments, the application's lines; in the handler itself only
// system calls and our own formatting into a fixed buffer run.
#include "framework/app/CrashHandler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <thread>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include "framework/app/CrashReport.h"
#include "framework/app/DemoFile.h"
#include "framework/app/QuibApp.h"
#include "framework/util/StringUtils.h"
#include "platform/Files.h"
#include "platform/Saves.h"

extern char** environ;

namespace Quib {

namespace {

constexpr size_t kReportSize = 64 * 1024;
constexpr size_t kMapsSize = 512 * 1024;
constexpr size_t kInfoSize = 8 * 1024;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;
constexpr int kMaxModules = 256;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// A fixed buffer that text is appended to; what does not fit is dropped.
struct Text {
    char* mData;
    size_t mSize;
    size_t mLength = 0;

    void Add(const char* theText, size_t theLength)
    {
        size_t aCount = theLength < mSize - mLength ? theLength : mSize - mLength;
        std::memcpy(mData + mLength, theText, aCount);
        mLength += aCount;
    }
    void Add(const char* theText) { Add(theText, std::strlen(theText)); }
    // At least theDigits hexadecimal digits (more when the value needs them), upper case unless
    // asked otherwise.
    void Hex(uint64_t theValue, int theDigits, bool theLowerCase = false)
    {
        const char* aSet = theLowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
        char aDigits[16];
        int aCount = 0;
        do {
            aDigits[aCount++] = aSet[theValue & 15];
            theValue >>= 4;
        } while (theValue != 0 && aCount < 16);
        for (int i = aCount; i < theDigits; ++i)
            Add("0", 1);
        while (aCount > 0)
            Add(&aDigits[--aCount], 1);
    }
    void Dec(int64_t theValue)
    {
        if (theValue < 0) {
            Add("-", 1);
            theValue = -theValue;
        }
        char aDigits[24];
        int aCount = 0;
        do {
            aDigits[aCount++] = static_cast<char>('0' + theValue % 10);
            theValue /= 10;
        } while (theValue != 0);
        while (aCount > 0)
            Add(&aDigits[--aCount], 1);
    }
};

char gReport[kReportSize];
char gFieldsOut[kInfoSize * 2];
char gMaps[kMapsSize];
size_t gMapsLength = 0;
char gTitle[64]; // "Exception at SSSS:OOOOOOOO", for the reporter
size_t gTitleLength = 0;

// The application's lines and the reporter's fields, noted on the main thread into the slot not
// published, then published.
char gInfo[2][kInfoSize];
size_t gInfoLength[2] = {0, 0};
char gFields[2][kInfoSize];
size_t gFieldsLength[2] = {0, 0};
std::atomic<int> gPublished{-1};

std::string gFolder;
char gReportPath[PATH_MAX];
char gReportTemp[PATH_MAX];
char gFieldsPath[PATH_MAX];
char gFieldsTemp[PATH_MAX];
char gSelf[PATH_MAX]; // this program: module 0001
std::vector<std::string> gArgStrings;
std::vector<char*> gArgv;
char gPidArg[48];
char gNotice[PATH_MAX + 64]; // the line for stderr
size_t gPidArgPrefix = 0;

int gProbe[2] = {-1, -1}; // a pipe: writing from an address tells whether it can be read
struct sigaction gPrevious[NSIG];
bool gInstalled = false;
std::atomic<pid_t> gHandlingThread{0};
std::atomic<QuibApp*> gApp{nullptr};

void* gMainAltStack = nullptr;

bool SafeRead(uintptr_t theAddress, void* theOut, size_t theSize)
{
    if (gProbe[1] < 0 || theAddress == 0)
        return false;
    // The bare system call: a sanitizer's wrapper of write() would itself complain of the
    // memory it is asked to look at, which is the very question here.
    ssize_t aWritten = ::syscall(SYS_write, gProbe[1], reinterpret_cast<const void*>(theAddress), theSize);
    if (aWritten != static_cast<ssize_t>(theSize)) {
        char aSink[64];
        while (aWritten > 0 && ::read(gProbe[0], aSink, sizeof(aSink)) > 0) { }
        return false;
    }
    return ::read(gProbe[0], theOut, theSize) == static_cast<ssize_t>(theSize);
}

bool WriteWhole(const char* theTemp, const char* thePath, const char* theData, size_t theLength)
{
    int aFd = ::open(theTemp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (aFd < 0)
        return false;
    size_t aDone = 0;
    while (aDone < theLength) {
        ssize_t aCount = ::write(aFd, theData + aDone, theLength - aDone);
        if (aCount < 0 && errno == EINTR)
            continue;
        if (aCount <= 0) {
            ::close(aFd);
            ::unlink(theTemp);
            return false;
        }
        aDone += static_cast<size_t>(aCount);
    }
    ::fsync(aFd);
    ::close(aFd);
    return ::rename(theTemp, thePath) == 0;
}

void ReadMaps()
{
    gMapsLength = 0;
    int aFd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (aFd < 0)
        return;
    while (gMapsLength < kMapsSize - 1) {
        ssize_t aCount = ::read(aFd, gMaps + gMapsLength, kMapsSize - 1 - gMapsLength);
        if (aCount < 0 && errno == EINTR)
            continue;
        if (aCount <= 0)
            break;
        gMapsLength += static_cast<size_t>(aCount);
    }
    ::close(aFd);
    gMaps[gMapsLength] = 0;
}

uintptr_t ParseHex(const char** thePos)
{
    uintptr_t aValue = 0;
    for (const char* p = *thePos;; ++p) {
        char c = *p;
        int aDigit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (aDigit < 0) {
            *thePos = p;
            return aValue;
        }
        aValue = aValue * 16 + static_cast<uintptr_t>(aDigit);
    }
}

// One line of /proc/self/maps.
struct Mapping {
    uintptr_t mStart = 0;
    uintptr_t mEnd = 0;
    uintptr_t mOffset = 0;
    bool mExecutable = false;
    const char* mPath = nullptr; // into gMaps; not terminated: mPathLength
    size_t mPathLength = 0;
};

// The mapping at theLine (which it moves to the next line); false at the end.
bool NextMapping(const char** theLine, Mapping* theMapping)
{
    const char* p = *theLine;
    if (*p == 0)
        return false;
    const char* anEnd = std::strchr(p, '\n');
    if (anEnd == nullptr)
        anEnd = p + std::strlen(p);
    *theLine = *anEnd == '\n' ? anEnd + 1 : anEnd;
    theMapping->mStart = ParseHex(&p);
    if (*p == '-')
        ++p;
    theMapping->mEnd = ParseHex(&p);
    if (*p == ' ')
        ++p;
    theMapping->mExecutable = p + 2 < anEnd && p[2] == 'x';
    p += 5;
    theMapping->mOffset = p < anEnd ? ParseHex(&p) : 0;
    // Skip the device and the inode, then the blanks before the path.
    for (int aField = 0; aField < 2 && p < anEnd; ++aField) {
        while (p < anEnd && *p == ' ')
            ++p;
        while (p < anEnd && *p != ' ')
            ++p;
    }
    while (p < anEnd && *p == ' ')
        ++p;
    theMapping->mPath = p;
    theMapping->mPathLength = static_cast<size_t>(anEnd - p);
    return true;
}

bool SamePath(const char* a, size_t aLength, const char* b, size_t bLength)
{
    return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

// The module holding theAddress: its number (1 for this program, 2 on for the others in the
// order the system lists them, 0 for none), its base and its path.
struct Module {
    int mNumber = 0;
    uintptr_t mBase = 0;
    const char* mPath = "";
    size_t mPathLength = 0;
};

Module ModuleOf(uintptr_t theAddress)
{
    Module aModule;
    const char* aPaths[kMaxModules];
    size_t aLengths[kMaxModules];
    int aCount = 0;
    const size_t aSelfLength = std::strlen(gSelf);
    // First the mapping that holds the address.
    Mapping aHit;
    bool aFound = false;
    const char* aLine = gMaps;
    Mapping aMapping;
    while (NextMapping(&aLine, &aMapping)) {
        if (theAddress >= aMapping.mStart && theAddress < aMapping.mEnd) {
            aHit = aMapping;
            aFound = true;
            break;
        }
    }
    if (!aFound || aHit.mPathLength == 0 || aHit.mPath[0] != '/')
        return aModule;
    // Then its base and its number.
    aModule.mPath = aHit.mPath;
    aModule.mPathLength = aHit.mPathLength;
    aModule.mBase = aHit.mStart - aHit.mOffset;
    aLine = gMaps;
    while (NextMapping(&aLine, &aMapping)) {
        if (aMapping.mPathLength == 0 || aMapping.mPath[0] != '/')
            continue;
        if (SamePath(aMapping.mPath, aMapping.mPathLength, aHit.mPath, aHit.mPathLength) &&
            aMapping.mStart - aMapping.mOffset < aModule.mBase)
            aModule.mBase = aMapping.mStart - aMapping.mOffset;
        if (SamePath(aMapping.mPath, aMapping.mPathLength, gSelf, aSelfLength))
            continue;
        bool isKnown = false;
        for (int i = 0; i < aCount && !isKnown; ++i)
            isKnown = SamePath(aPaths[i], aLengths[i], aMapping.mPath, aMapping.mPathLength);
        if (!isKnown && aCount < kMaxModules) {
            aPaths[aCount] = aMapping.mPath;
            aLengths[aCount] = aMapping.mPathLength;
            ++aCount;
        }
    }
    if (SamePath(aHit.mPath, aHit.mPathLength, gSelf, aSelfLength)) {
        aModule.mNumber = 1;
    } else {
        for (int i = 0; i < aCount; ++i)
            if (SamePath(aPaths[i], aLengths[i], aHit.mPath, aHit.mPathLength))
                aModule.mNumber = i + 2;
    }
    return aModule;
}

bool InProgramCode(uintptr_t theAddress)
{
    const char* aLine = gMaps;
    Mapping aMapping;
    const size_t aSelfLength = std::strlen(gSelf);
    while (NextMapping(&aLine, &aMapping))
        if (theAddress >= aMapping.mStart && theAddress < aMapping.mEnd)
            return aMapping.mExecutable && SamePath(aMapping.mPath, aMapping.mPathLength, gSelf, aSelfLength);
    return false;
}

void AddLogicalAddress(Text& theText, const Module& theModule, uintptr_t theAddress)
{
    uintptr_t anOffset = theModule.mNumber != 0 ? theAddress - theModule.mBase : 0;
    theText.Hex(static_cast<uint32_t>(theModule.mNumber), 4);
    theText.Add(":");
    theText.Hex(static_cast<uint32_t>(anOffset), 8);
}

void AddModuleName(Text& theText, const Module& theModule)
{
    size_t aStart = theModule.mPathLength;
    while (aStart > 0 && theModule.mPath[aStart - 1] != '/')
        --aStart;
    theText.Add(theModule.mPath + aStart, theModule.mPathLength - aStart);
}

void AddFrame(Text& theText, uintptr_t thePc, uintptr_t theFrame)
{
    Module aModule = ModuleOf(thePc);
    theText.Hex(thePc, 16);
    theText.Add("  ");
    theText.Hex(theFrame, 16);
    theText.Add("  ");
    AddLogicalAddress(theText, aModule, thePc);
    theText.Add(" ");
    AddModuleName(theText, aModule);
    theText.Add("\r\n");
}

#if defined(__x86_64__)
void AddRegister(Text& theText, const char* theName, uint64_t theValue, const char* theAfter)
{
    theText.Add(theName);
    theText.Add(":");
    theText.Hex(theValue, 16);
    theText.Add(theAfter);
}
#endif

// Whether a demo is being recorded by a thread other than the failing one. Only the thread the
// application started on writes the demo, and it may be anywhere in that writing when another
// thread fails: the handler then leaves the demo alone rather than close a buffer that thread may
// still be changing.
bool IsDemoRecordedElsewhere()
{
    QuibApp* anApp = gApp.load();
    if (anApp == nullptr || !anApp->mRecordingDemo)
        return false;
    if (anApp->mPrimaryThreadId != std::thread::id())
        return std::this_thread::get_id() != anApp->mPrimaryThreadId;
    return ::gettid() != anApp->mPrimaryThreadTid;
}

void BuildReport(Text& theText, int theSignal, siginfo_t* theInfo, ucontext_t* theContext)
{
    uintptr_t aPc = 0;
    uintptr_t aFrame = 0;
    uintptr_t aStack = 0;
#if defined(__x86_64__)
    const greg_t* r = theContext->uc_mcontext.gregs;
    aPc = static_cast<uintptr_t>(r[REG_RIP]);
    aFrame = static_cast<uintptr_t>(r[REG_RBP]);
    aStack = static_cast<uintptr_t>(r[REG_RSP]);
#else
    (void)theContext;
#endif
    uintptr_t aData = reinterpret_cast<uintptr_t>(theInfo->si_addr);
    const bool isMemoryFault = theSignal == SIGSEGV || theSignal == SIGBUS;
    // A fault right at the stack pointer is the stack running out.
    const bool isOverflow = theSignal == SIGSEGV && aStack != 0 && aData + 65536 > aStack && aData < aStack + 65536;
    uint32_t aCode = ExceptionCodeOfSignal(theSignal, theInfo->si_code, isOverflow);
    const char* aName = ExceptionNameOf(aCode);

    // What, where, in which module.
    if (aName != nullptr) {
        theText.Add("Exception: ");
        theText.Add(aName);
        theText.Add(" (code 0x");
    } else {
        theText.Add("Unknown exception: (code 0x");
    }
    theText.Hex(aCode, 1, true);
    theText.Add(") at address ");
    theText.Hex(aPc, 16);
    theText.Add(" in thread ");
    theText.Hex(static_cast<uint32_t>(::gettid()), 1);
    theText.Add("\r\n");
    if (isMemoryFault) {
        theText.Add("Data Address: ");
        theText.Hex(aData, 16);
        theText.Add("\r\n");
    }
    theText.Add("Signal: ");
    theText.Dec(theSignal);
    theText.Add(" (code ");
    theText.Dec(theInfo->si_code);
    theText.Add(")\r\n");
    Module aModule = ModuleOf(aPc);
    Text aTitle{gTitle, sizeof(gTitle)};
    aTitle.Add("Exception at ");
    AddLogicalAddress(aTitle, aModule, aPc);
    gTitleLength = aTitle.mLength;
    theText.Add("Module: ");
    AddModuleName(theText, aModule);
    theText.Add("\r\nLogical Address: ");
    AddLogicalAddress(theText, aModule, aPc);
    theText.Add("\r\n\r\n");

    // The stack, by its frame pointers; every read is checked first.
    AddFrame(theText, aPc, aFrame);
    int aFrames = 1;
    for (uintptr_t aCurrent = aFrame; aFrames < kMaxFrames; ++aFrames) {
        uintptr_t aNext = 0;
        uintptr_t aReturn = 0;
        if (!SafeRead(aCurrent, &aNext, sizeof(aNext)) || !SafeRead(aCurrent + 8, &aReturn, sizeof(aReturn)))
            break;
        if (aNext % 8 != 0 || aNext <= aCurrent || aNext - aCurrent > (64u << 20) || aReturn == 0)
            break;
        AddFrame(theText, aReturn, aNext);
        aCurrent = aNext;
    }
    // Code without frame pointers (the C library's, for one) cuts the walk short: then the
    // program's return addresses found on the stack help.
    if (aFrames < 4 && aStack != 0) {
        theText.Add("Return addresses on the stack:\r\n");
        int aFound = 0;
        for (uintptr_t anAt = aStack; anAt < aStack + 32768 && aFound < 32; anAt += 8) {
            uintptr_t aWord = 0;
            if (!SafeRead(anAt, &aWord, sizeof(aWord)))
                break;
            if (InProgramCode(aWord)) {
                AddFrame(theText, aWord, anAt);
                ++aFound;
            }
        }
    }
    theText.Add("\r\n");

    // Registers.
#if defined(__x86_64__)
    AddRegister(theText, "RAX", r[REG_RAX], " ");
    AddRegister(theText, "RBX", r[REG_RBX], " ");
    AddRegister(theText, "RCX", r[REG_RCX], "\r\n");
    AddRegister(theText, "RDX", r[REG_RDX], " ");
    AddRegister(theText, "RSI", r[REG_RSI], " ");
    AddRegister(theText, "RDI", r[REG_RDI], "\r\n");
    AddRegister(theText, "R8", r[REG_R8], " ");
    AddRegister(theText, "R9", r[REG_R9], " ");
    AddRegister(theText, "R10", r[REG_R10], "\r\n");
    AddRegister(theText, "R11", r[REG_R11], " ");
    AddRegister(theText, "R12", r[REG_R12], " ");
    AddRegister(theText, "R13", r[REG_R13], "\r\n");
    AddRegister(theText, "R14", r[REG_R14], " ");
    AddRegister(theText, "R15", r[REG_R15], "\r\n");
    AddRegister(theText, "RIP", r[REG_RIP], " ");
    AddRegister(theText, "RSP", r[REG_RSP], "  ");
    AddRegister(theText, "RBP", r[REG_RBP], "\r\n");
    // CS, GS and FS (and SS on newer kernels) share one word; DS and ES are not saved on x86-64.
    const uint64_t aSegments = static_cast<uint64_t>(r[REG_CSGSFS]);
    const char* const kSegments[] = {"CS:", " SS:", " DS:", " ES:", " FS:", " GS:"};
    const uint64_t kValues[] = {aSegments & 0xFFFF,         (aSegments >> 48) & 0xFFFF, 0, 0,
                                (aSegments >> 32) & 0xFFFF, (aSegments >> 16) & 0xFFFF};
    for (int i = 0; i < 6; ++i) {
        theText.Add(kSegments[i]);
        theText.Hex(kValues[i], 4);
    }
    theText.Add("\r\nFlags:");
    theText.Hex(static_cast<uint32_t>(r[REG_EFL]), 8);
    theText.Add("\r\n\r\n");
#else
    theText.Add("Registers: not known on this processor\r\n\r\n");
#endif

    // The system.
    struct utsname aSystem;
    if (::uname(&aSystem) == 0) {
        theText.Add("System: ");
        theText.Add(aSystem.sysname);
        theText.Add(" ");
        theText.Add(aSystem.release);
        theText.Add(" ");
        theText.Add(aSystem.version);
        theText.Add(" ");
        theText.Add(aSystem.machine);
        theText.Add("\r\n");
    }

    // The application's lines, as last noted.
    int aSlot = gPublished.load();
    if (aSlot >= 0 && gInfoLength[aSlot] > 0) {
        theText.Add("\r\n");
        theText.Add(gInfo[aSlot], gInfoLength[aSlot]);
    }
    if (IsDemoRecordedElsewhere())
        theText.Add("Demo: left out; the failure was on another thread than the one recording it\r\n");
}

void StartReporter()
{
    if (gArgv.empty())
        return;
    // The process id goes in now; the rest of the arguments were made at installation.
    Text aPid{gPidArg, sizeof(gPidArg) - 1, gPidArgPrefix};
    aPid.Dec(::getpid());
    gPidArg[aPid.mLength] = 0;
    pid_t aChild = ::_Fork();
    if (aChild == 0) {
        ::close_range(3, ~0U, 0);
        ::setsid();
        ::execve(gArgv[0], gArgv.data(), environ);
        ::_exit(127);
    }
}

// The riskier last step: a demo being recorded is closed and written, as the player may choose to
// send it. It runs code that is not safe in a signal handler, so an alarm ends the process should
// it hang, and the reporter checks the file before it offers it.
void CloseDemo()
{
    QuibApp* anApp = gApp.load();
    if (anApp == nullptr || !anApp->mRecordingDemo || IsDemoRecordedElsewhere())
        return;
    ::alarm(5);
    anApp->WriteDemoCommandTime();
    anApp->mDemoBuffer.WriteBits(0, 1);
    anApp->mDemoBuffer.WriteBits(DEMOCMD_SKIP, 5);
    anApp->WriteDemoFile();
    anApp->mRecordingDemo = false;
    anApp->mPlayingDemo = false;
}

void OnSignal(int theSignal, siginfo_t* theInfo, void* theContext)
{
    const pid_t aThread = ::gettid();
    pid_t anExpected = 0;
    if (!gHandlingThread.compare_exchange_strong(anExpected, aThread)) {
        if (anExpected != aThread) {
            // Another thread is writing the report and will end the process: wait for it.
            for (;;)
                ::pause();
        }
        // A fault inside the handler itself: end now, with the fault's own action.
        ::signal(theSignal, SIG_DFL);
        return;
    }
    ::alarm(20); // nothing below may keep a crashed program alive for long

    ReadMaps();
    Text aReport{gReport, kReportSize};
    BuildReport(aReport, theSignal, theInfo, static_cast<ucontext_t*>(theContext));
    WriteWhole(gReportTemp, gReportPath, gReport, aReport.mLength);

    Text aFields{gFieldsOut, sizeof(gFieldsOut)};
    int aSlot = gPublished.load();
    if (aSlot >= 0)
        aFields.Add(gFields[aSlot], gFieldsLength[aSlot]);
    struct timespec aNow;
    ::clock_gettime(CLOCK_REALTIME, &aNow);
    aFields.Add("pid=");
    aFields.Dec(::getpid());
    aFields.Add("\nsignal=");
    aFields.Dec(theSignal);
    aFields.Add("\ntime=");
    aFields.Dec(aNow.tv_sec);
    aFields.Add("\ntitle=");
    aFields.Add(gTitle, gTitleLength);
    aFields.Add("\n");
    // A later line wins: the reporter offers no demo the handler left out.
    if (IsDemoRecordedElsewhere())
        aFields.Add("recording=0\n");
    WriteWhole(gFieldsTemp, gFieldsPath, gFieldsOut, aFields.mLength);
    // Whoever started the program from a terminal learns where the report is.
    ssize_t aSaid = ::write(STDERR_FILENO, gNotice, std::strlen(gNotice));
    (void)aSaid;

    StartReporter();
    CloseDemo();

    // The fault's own action ends the process.
    ::signal(theSignal, SIG_DFL);
    ::raise(theSignal);
    sigset_t aSet;
    sigemptyset(&aSet);
    sigaddset(&aSet, theSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &aSet, nullptr);
}

void CopyPath(char* theOut, const std::string& thePath)
{
    std::strncpy(theOut, thePath.c_str(), PATH_MAX - 1);
    theOut[PATH_MAX - 1] = 0;
}

bool SetAltStack(void** theMemory)
{
    stack_t aStack{};
    aStack.ss_sp = std::malloc(kAltStackSize);
    if (aStack.ss_sp == nullptr)
        return false;
    aStack.ss_size = kAltStackSize;
    if (::sigaltstack(&aStack, nullptr) != 0) {
        std::free(aStack.ss_sp);
        return false;
    }
    *theMemory = aStack.ss_sp;
    return true;
}

// The alternate stack of a thread that asked for one, given back when the thread ends.
struct ThreadAltStack {
    void* mMemory = nullptr;
    ~ThreadAltStack()
    {
        if (mMemory == nullptr)
            return;
        stack_t aStack{};
        aStack.ss_flags = SS_DISABLE;
        ::sigaltstack(&aStack, nullptr);
        std::free(mMemory);
    }
};

} // namespace

bool CrashHandler::Install(const std::string& theReportFolder, const std::string& theReporter,
                           const std::vector<std::string>& theReporterArgs)
{
    if (gInstalled)
        return true;
    std::string aFolder = theReportFolder.empty() ? Platform::PlayerSaveFolder() : theReportFolder;
    if (aFolder.empty() || !Platform::MakeDirectories(aFolder))
        return false;
    gFolder = aFolder;
    CopyPath(gReportPath, aFolder + "/crash.txt");
    CopyPath(gReportTemp, aFolder + "/.crash.txt.part");
    CopyPath(gFieldsPath, aFolder + "/crash-fields.txt");
    CopyPath(gFieldsTemp, aFolder + "/.crash-fields.txt.part");
    std::snprintf(gNotice, sizeof(gNotice), "The program failed; its crash report is %s\n", gReportPath);
    char aSelf[PATH_MAX];
    ssize_t aLength = ::readlink("/proc/self/exe", aSelf, sizeof(aSelf) - 1);
    aSelf[aLength > 0 ? aLength : 0] = 0;
    std::strcpy(gSelf, aSelf);

    gArgStrings.clear();
    gArgStrings.push_back(theReporter.empty() ? std::string(gSelf) : theReporter);
    gArgStrings.push_back(std::string("--crash-report=") + gReportPath);
    for (const std::string& anArg : theReporterArgs)
        gArgStrings.push_back(anArg);
    gArgv.clear();
    for (std::string& anArg : gArgStrings)
        gArgv.push_back(anArg.data());
    std::strcpy(gPidArg, "--crash-pid=");
    gPidArgPrefix = std::strlen(gPidArg);
    gArgv.push_back(gPidArg);
    gArgv.push_back(nullptr);

    if (gProbe[0] < 0 && ::pipe2(gProbe, O_CLOEXEC | O_NONBLOCK) != 0)
        gProbe[0] = gProbe[1] = -1;
    if (gMainAltStack == nullptr)
        SetAltStack(&gMainAltStack);
    struct sigaction anAction { };
    anAction.sa_sigaction = &OnSignal;
    anAction.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&anAction.sa_mask);
    for (int aSignal : kSignals)
        ::sigaction(aSignal, &anAction, &gPrevious[aSignal]);
    gInstalled = true;
    NoteAppInfo();
    return true;
}

void CrashHandler::Uninstall()
{
    if (!gInstalled)
        return;
    for (int aSignal : kSignals)
        ::sigaction(aSignal, &gPrevious[aSignal], nullptr);
    gInstalled = false;
}

bool CrashHandler::IsInstalled()
{
    return gInstalled;
}

void CrashHandler::SetApp(QuibApp* theApp)
{
    gApp = theApp;
    NoteAppInfo();
}

QuibApp* CrashHandler::GetApp()
{
    return gApp;
}

void CrashHandler::NoteAppInfo()
{
    if (!gInstalled)
        return;
    // Without an application the report has only what the handler finds itself.
    QuibApp* anApp = gApp;
    std::string anInfo;
    std::map<std::string, std::string> aFieldMap = {{"program", gSelf}};
    if (anApp != nullptr) {
        anInfo = anApp->GetCrashInfo();
        // The demo as it is written: a relative name goes to the player's folder when one is laid
        // over the data folder (a played one is read from there when it is there).
        std::string aDemo = Platform::OverlaidPath(Platform::NativePath(anApp->mDemoFileName), anApp->mRecordingDemo);
        if (!aDemo.empty() && aDemo[0] != '/')
            aDemo = Platform::CurrentDirectory() + "/" + aDemo;
        aFieldMap.insert({
            {"prod", anApp->mProdName},
            {"version", anApp->mProductVersion},
            {"buildnum", FormatString("%d", anApp->mBuildNum)},
            {"builddate", anApp->mBuildDate},
            {"referid", anApp->mReferId},
            {"server", anApp->GetString("CrashReportServer", "")},
            {"contact", anApp->GetString("CrashReportContact", "")},
            {"recording", anApp->mRecordingDemo ? "1" : "0"},
            {"demofile", aDemo},
        });
    }
    std::string aFields = WriteCrashFields(aFieldMap);
    int aSlot = gPublished.load() == 0 ? 1 : 0;
    gInfoLength[aSlot] = std::min(anInfo.size(), kInfoSize);
    std::memcpy(gInfo[aSlot], anInfo.data(), gInfoLength[aSlot]);
    gFieldsLength[aSlot] = std::min(aFields.size(), kInfoSize);
    std::memcpy(gFields[aSlot], aFields.data(), gFieldsLength[aSlot]);
    gPublished = aSlot;
}

void CrashHandler::PrepareThread()
{
    thread_local ThreadAltStack sStack;
    if (sStack.mMemory == nullptr)
        SetAltStack(&sStack.mMemory);
}

std::string CrashHandler::ReportPath()
{
    return gInstalled || gReportPath[0] != 0 ? std::string(gReportPath) : std::string();
}

std::string CrashHandler::FieldsPath()
{
    return gFieldsPath[0] != 0 ? std::string(gFieldsPath) : std::string();
}

void CrashHandler::CrashNow()
{
    // A null pointer the compiler cannot see, so that this is a real fault at a real address.
    static volatile uintptr_t sNowhere = 0;
    *reinterpret_cast<volatile int*>(sNowhere) = 1;
    std::abort();
}

} // namespace Quib
