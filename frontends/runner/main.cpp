// lumvexor-headless: runs a ROM image, or the built-in program, on the emulator's
// machine core with no window, no sound and no pacing; or a suite of such runs. All
// of it is the runner's library (runner/program.h); here are only the words of the
// command line and the signals that stop a run.
#include <signal.h>

#include <string>
#include <vector>

#include "frontends/runner/program.h"
#include "frontends/runner/run.h"

namespace {

// A run that is asked to stop ends at its next look at the clock; its outputs are
// not put in place, and the program then ends by the same signal.
void askToStop(int signal)
{
    runner::stopSignal().store(signal);
}

} // namespace

int main(int argc, char** argv)
{
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = runner::runCommandLine(words, {});
    if (const int signal = runner::stopSignal().load(); signal != 0 && status == 128 + signal) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    return status;
}
