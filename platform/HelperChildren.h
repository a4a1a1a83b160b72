// Children that a library forks without starting another program in them. SDL shows its X11
// message box in such a child (to keep its locale apart), and a child like that is a copy of the
// program: it has our signal handlers, our descriptors and our locks. Left alone, an end signal
// would not end it (our handler only notes the signal), and a program killed while the box is open
// would leave the box behind, holding the single-instance lock so that no later start runs.
#pragma once

namespace Platform {

// While an object lives, a child that the calling thread forks is one of our helpers. In the
// child, before the library's own code goes on:
//  - every signal the program catches takes its default action again, and no signal is blocked,
//    so SIGTERM, SIGINT and SIGHUP end it as they end any program;
//  - the descriptors named with CloseInHelperChildren are closed (the lock stays with the program);
//  - it ends with the program however the program ends, a SIGKILL included (the kernel sends it
//    SIGKILL when the forking thread is gone, and it ends at once if that happened already).
// Threads other than the calling one fork as before; a program started in the child (exec) keeps
// only the last point, so the scope is meant for a library call that shows a box and waits.
class HelperChildScope {
public:
    HelperChildScope();
    ~HelperChildScope();
    HelperChildScope(const HelperChildScope&) = delete;
    HelperChildScope& operator=(const HelperChildScope&) = delete;
};

// theFd is closed in every helper child from now on (a lock or a socket the program holds alone),
// until StopClosingInHelperChildren(theFd). At most 16 descriptors are kept; false when the table
// is full.
bool CloseInHelperChildren(int theFd);
void StopClosingInHelperChildren(int theFd);

} // namespace Platform
