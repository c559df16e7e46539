// lumvexor-headless: runs a ROM image, or the built-in program, on the emulator's
// machine core with no window, no sound and no pacing; or a suite of such runs. All
// of it is the runner's library (runner/program.h); here are only the words of the
// command line and the signals that stop a run.
#include <pthread.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "frontends/runner/program.h"
#include "frontends/runner/run.h"

int main(int argc, char** argv)
{
    // The signals that stop a run are taken by a thread of their own, never in the
    // middle of another: once one is taken, no run puts an output in place, and the
    // runs end at their next look at the clock. Then the program ends by it.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&stops, signal);
    }
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
        for (int signal = 0;;) {
            if (sigwait(&stops, &signal) == 0) {
                runner::requestStop(signal);
            }
        }
    }).detach();

    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = runner::runCommandLine(words, {});
    if (const int signal = runner::stopSignal(); signal != 0 && status == 128 + signal) {
        ::signal(signal, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
        ::raise(signal);
    }
    return status;
}
