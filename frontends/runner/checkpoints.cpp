#include "frontends/runner/checkpoints.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "frontends/runner/files.h"
#include "frontends/runner/picture_files.h"
#include "frontends/runner/trace.h"

namespace runner {

namespace {

using Kind = Checkpoints::Kind;
using Task = Checkpoints::Task;

// Far larger than any state a file holds.
constexpr std::size_t MaxStateFileSize = 1 << 16;

// Whether the file at `path` is a PNG of the machine's own size, by its header.
bool isMachineSizePng(const std::string& path)
{
    char header[24];
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t got = ::read(descriptor, header, sizeof header);
    ::close(descriptor);
    const auto size = got == sizeof header ? pngSize({header, sizeof header}) : std::nullopt;
    return size && ((size->width == 64 && size->height == 32) || (size->width == 128 && size->height == 64));
}

bool writePicture(OutputTarget& target, PictureFormat format, const Screen& screen, bool machineSize,
                  std::string& problem)
{
    if (format == PictureFormat::Text) {
        return writeWholeOutput(target, pictureText(screen.frameBuffer), problem);
    }
    const std::string png = machineSize ? encodePng(machinePicture(screen.frameBuffer), "")
                                        : encodePng(drawScreen(screen), displayModeName(screen.frameBuffer));
    if (png.empty()) {
        problem = "cannot write " + quotedName(target.file.path) + ": the PNG image could not be made";
        return false;
    }
    return writeWholeOutput(target, png, problem);
}

void comparePicture(Checkpoints& c, PictureCheck& check, const Screen& screen)
{
    std::string problem;
    const std::optional<ExpectedPicture> expected = readExpectedPicture(check.file, problem);
    if (!expected) {
        check.readable = false;
        check.line = problem;
        c.verdict->add(Failure, problem);
        return;
    }
    check.comparison = compareScreen(screen, *expected, check.file.path, takenAt("the picture", check.file.moment));
    check.line = check.comparison.line;
    if (check.comparison.matches) {
        return;
    }
    c.verdict->add(Differs, check.line);
    check.differenceText = takenAt("the picture", check.file.moment) + " and " + quotedName(check.file.path) +
                           ":\n" + differenceText(screen, *expected);
    if (!c.differingRun) {
        c.differingRun = screen;
        c.differingExpected = *expected;
    }
}

void takeTask(Checkpoints& c, const Task& task, const lumvexor::Machine& machine, std::uint64_t steps)
{
    std::string problem;
    switch (task.kind) {
    case Kind::Screen: {
        const PictureFile& file = c.options->screens[task.index];
        OutputTarget& target = *c.outputs->at(c.outputs->screens[task.index]);
        if (!writePicture(target, file.format, screenOf(machine), false, problem)) {
            c.verdict->add(Failure, problem);
        }
        return;
    }
    case Kind::Picture: {
        PictureCheck& check = c.pictures[task.index];
        check.reached = true;
        if (c.options->update) {
            OutputTarget& target = *c.outputs->at(c.outputs->updates[task.index]);
            check.updated = writePicture(target, check.file.format, screenOf(machine), check.machineSizePng, problem);
            if (!check.updated) {
                check.line = problem;
                c.verdict->add(Failure, problem);
            }
            return;
        }
        comparePicture(c, check, screenOf(machine));
        return;
    }
    case Kind::State: {
        StateCheck& check = c.states[task.index];
        check.reached = true;
        check.differences = stateDifferences(check.expected, machine.state, steps);
        const std::string subject = takenAt("the state", check.file.moment) + " differs from " +
                                    quotedName(check.file.path) + ": ";
        for (const std::string& difference : check.differences) {
            c.verdict->add(Differs, subject + difference);
        }
        return;
    }
    case Kind::Memory: {
        MemoryCheck& check = c.memory[task.index];
        const MemoryExpectation& expected = check.expectation;
        check.reached = true;
        check.found.clear();
        for (std::size_t k = 0; k < expected.bytes.size(); ++k) {
            check.found.push_back(lumvexor::readByte(machine.state, expected.address + static_cast<std::int32_t>(k)));
        }
        const auto differs = std::mismatch(check.found.begin(), check.found.end(), expected.bytes.begin());
        if (differs.first == check.found.end()) {
            return;
        }
        const auto first = expected.address + static_cast<std::int32_t>(differs.first - check.found.begin());
        check.line = takenAt("the memory at " + addressText(expected.address), expected.moment) + " is " +
                     hexBytes(check.found) + ", not " + hexBytes(expected.bytes) + "; the first difference at " +
                     addressText(first);
        c.verdict->add(Differs, check.line);
        return;
    }
    }
}

void addTask(Checkpoints& c, const std::optional<Moment>& moment, Kind kind, std::size_t index)
{
    if (!moment) {
        c.endTasks.push_back({0, kind, index});
    } else {
        (moment->inFrames ? c.frameTasks : c.stepTasks).push_back({moment->count, kind, index});
    }
}

} // namespace

bool prepareCheckpoints(Checkpoints& c, const Options& options, Verdict& verdict, RunOutputs& outputs)
{
    c.options = &options;
    c.verdict = &verdict;
    c.outputs = &outputs;
    bool ready = true;
    for (std::size_t k = 0; k < options.screens.size(); ++k) {
        addTask(c, options.screens[k].moment, Kind::Screen, k);
    }
    for (std::size_t k = 0; k < options.expectedScreens.size(); ++k) {
        PictureCheck check;
        check.file = options.expectedScreens[k];
        if (options.update) {
            check.machineSizePng = check.file.format == PictureFormat::Png && isMachineSizePng(check.file.path);
        } else if (std::string problem; !readExpectedPicture(check.file, problem)) {
            check.line = problem;
            verdict.add(Failure, problem);
            ready = false;
        } else {
            check.readable = true;
        }
        c.pictures.push_back(std::move(check));
        addTask(c, options.expectedScreens[k].moment, Kind::Picture, k);
    }
    for (std::size_t k = 0; k < options.expectedStates.size(); ++k) {
        StateCheck check;
        check.file = options.expectedStates[k];
        std::string bytes;
        std::string problem;
        if (!readInputFile(check.file.path, MaxStateFileSize, bytes, problem)) {
            verdict.add(Failure, problem);
            ready = false;
        } else if (auto expected = parseExpectedState(bytes, problem)) {
            check.expected = std::move(*expected);
        } else {
            verdict.add(Failure, shownName(check.file.path) + ": " + problem);
            ready = false;
        }
        c.states.push_back(std::move(check));
        addTask(c, options.expectedStates[k].moment, Kind::State, k);
    }
    for (std::size_t k = 0; k < options.expectedMemory.size(); ++k) {
        c.memory.push_back({options.expectedMemory[k], false, {}, {}});
        addTask(c, options.expectedMemory[k].moment, Kind::Memory, k);
    }
    for (auto* tasks : {&c.stepTasks, &c.frameTasks}) {
        std::stable_sort(tasks->begin(), tasks->end(), [](const Task& a, const Task& b) { return a.count < b.count; });
    }
    return ready;
}

std::vector<std::uint64_t> momentsOf(const Checkpoints& c, bool inFrames)
{
    std::vector<std::uint64_t> moments;
    for (const Task& task : inFrames ? c.frameTasks : c.stepTasks) {
        if (moments.empty() || moments.back() != task.count) {
            moments.push_back(task.count);
        }
    }
    return moments;
}

void takeMoment(Checkpoints& c, const lumvexor::Machine& machine, const Moment& moment, std::uint64_t steps)
{
    const std::vector<Task>& tasks = moment.inFrames ? c.frameTasks : c.stepTasks;
    std::size_t& next = moment.inFrames ? c.nextFrameTask : c.nextStepTask;
    while (next < tasks.size() && tasks[next].count <= moment.count) {
        takeTask(c, tasks[next++], machine, steps);
    }
}

void takeEnd(Checkpoints& c, const lumvexor::Machine& machine, std::uint64_t steps)
{
    for (const Task& task : c.endTasks) {
        takeTask(c, task, machine, steps);
    }
}

void sayUnreached(Checkpoints& c, const std::string& ended)
{
    std::vector<Task> unreached(c.stepTasks.begin() + static_cast<long>(c.nextStepTask), c.stepTasks.end());
    unreached.insert(unreached.end(), c.frameTasks.begin() + static_cast<long>(c.nextFrameTask), c.frameTasks.end());
    std::sort(unreached.begin(), unreached.end(), [](const Task& a, const Task& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.index < b.index;
    });
    for (const Task& task : unreached) {
        std::string what;
        Moment moment;
        switch (task.kind) {
        case Kind::Screen:
            what = "no picture for " + quotedName(c.options->screens[task.index].path);
            moment = *c.options->screens[task.index].moment;
            break;
        case Kind::Picture:
            what = "no picture for " + quotedName(c.pictures[task.index].file.path);
            moment = *c.pictures[task.index].file.moment;
            break;
        case Kind::State:
            what = "no state for " + quotedName(c.states[task.index].file.path);
            moment = *c.states[task.index].file.moment;
            break;
        case Kind::Memory:
            what = "no memory for --expect-memory " + c.memory[task.index].expectation.text;
            moment = *c.memory[task.index].expectation.moment;
            break;
        }
        const std::string line =
            what + ": the run ended " + ended + ", before " + (moment.inFrames ? "the end of " : "") + momentPhrase(moment);
        if (task.kind == Kind::Picture) {
            c.pictures[task.index].line = line;
        } else if (task.kind == Kind::Memory) {
            c.memory[task.index].line = line;
        }
        c.verdict->add(Differs, line);
    }
}

void writeDifference(Checkpoints& c)
{
    OutputTarget* diff = c.outputs->at(c.outputs->diff);
    if (diff == nullptr || !c.differingRun) {
        return;
    }
    std::string problem;
    const std::string png = encodePng(differencePicture(*c.differingRun, *c.differingExpected), "");
    if (png.empty() || !writeWholeOutput(*diff, png, problem)) {
        c.verdict->add(Failure, png.empty() ? "cannot write " + quotedName(diff->file.path) +
                                                  ": the PNG image could not be made"
                                            : problem);
    }
}

} // namespace runner
