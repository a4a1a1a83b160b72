// The signals that ask the program to end: SIGTERM (a service manager, kill), SIGINT (Ctrl+C) and
// SIGHUP (the terminal went away). Each is turned into a request the main loop sees, so that the
// program ends as after a close request: settings saved, the recording written.
#pragma once

#include <functional>
#include <thread>

namespace Platform {

// Installs the handlers (once per process; the count of installs is kept, and the last
// UninstallEndSignals puts the previous handlers back). A program that installs them once more at
// its start and never uninstalls them ends normally on a signal that comes at any time. A second
// end signal while the first is still pending ends the process at once, the way the signal would
// without a handler, in case the clean end hangs; the same signal within half a second of the
// first is that one sent twice (to the program and to its process group, as timeout(1) does) and
// changes nothing.
void InstallEndSignals();
void UninstallEndSignals();

// The end signal that arrived (SIGTERM, SIGINT or SIGHUP), or 0.
int PendingEndSignal();
// Forgets a pending signal (tests; a program that ends never needs it).
void ClearEndSignal();

// The main thread may be waiting in a message box when a signal arrives, and then sees no
// request until the box is closed. The handler given here runs instead, on a thread of the
// signal module's own, when an end signal arrives (or is pending) while theMainThread is inside
// a message box (see MessageBoxScope). It is expected to end the process itself. An empty
// handler removes it.
using BlockedEndHandler = std::function<void(int theSignal)>;
void SetBlockedEndHandler(std::thread::id theMainThread, BlockedEndHandler theHandler);

// Marks the calling thread as waiting in a message box while the object lives.
class MessageBoxScope {
public:
    MessageBoxScope();
    ~MessageBoxScope();
    MessageBoxScope(const MessageBoxScope&) = delete;
    MessageBoxScope& operator=(const MessageBoxScope&) = delete;
};

} // namespace Platform
