// Ending the program on SIGTERM, SIGINT and SIGHUP (a logout, `kill`, a
// closing terminal) the way a person would: an export under way is stopped
// as its Cancel button stops it, so that no half-written file is left and an
// earlier file of that name stays, and then the program quits.
#pragma once

class QObject;

namespace ondulix {

// Catches the three signals; when one comes, TerminationRequested() turns
// true at once (exports look at it between frames) and, once the event loop
// runs again, the application exits with 128 + the signal's number, as a
// shell reports a process a signal ended. parent owns the watcher.
void EndOnTerminationSignals(QObject* parent);

// Whether a termination signal has come (or was asked for by
// RequestTermination); safe from any thread.
bool TerminationRequested();

// What a caught signal does first, for tests: marks termination requested.
void RequestTermination(int signal);

// For tests: forgets a request.
void ClearTerminationRequest();

}  // namespace ondulix
