#include "app/window/termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>

namespace ondulix {
namespace {

// Lock-free, so the signal handler may set it.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The handler may not touch Qt: it writes a byte into this pipe, and the
// watcher on the other end quits the event loop.
int g_pipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal) {
    RequestTermination(signal);
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    }
}

}  // namespace

void RequestTermination(int signal) { g_signal.store(signal); }

void ClearTerminationRequest() { g_signal.store(0); }

bool TerminationRequested() { return g_signal.load() != 0; }

void EndOnTerminationSignals(QObject* parent) {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* watcher = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, parent);
    QObject::connect(watcher, &QSocketNotifier::activated, watcher, [] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        // Every event loop ends, an export's too; the export's worker sees
        // the request at its next frame and removes its new file.
        QCoreApplication::exit(128 + g_signal.load());
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace ondulix
