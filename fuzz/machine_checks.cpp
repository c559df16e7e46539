/*
 * Checks a fuzzed machine against the rules its steps must keep, and stops the process at the
 * first broken one. stepAndCheck takes a snapshot before executeStep, then runs the between-step
 * checks and the message-box count. It goes on with either the pause rules, when the delay timer
 * was above 0, or the rules for an executed instruction: sound, delay, speed, bootMode and, after
 * 00FD, a full reload check. The scripted tone requests and message boxes are shared with the
 * machine and compared as counts before and after each step.
 */
#include "fuzz/machine_checks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "core/execution.h"
#include "tests/scripted/scripted.h"

namespace lumvexor::fuzz {

namespace {

// The pixel array is scanned to this full length in every mode, so elements past the current
// picture are checked as well.
constexpr std::int32_t PictureSize = FrameBuffer::MaxColumns * FrameBuffer::MaxRows;

// The only two captions a step may show; checkMessageBoxes fails on any other.
constexpr std::string_view ModeSwitchCaption = "VuzeZizezer";
constexpr std::string_view LoadFailureCaption = "Lumvexor issue detected";

// All four fields must match; displayModeOf tries the two known modes with it.
bool isMode(const FrameBuffer& fb, std::int32_t columns, std::int32_t rows, std::int32_t width,
            std::int32_t height)
{
    return fb.columns == columns && fb.rows == rows && fb.modeWidth == width &&
           fb.modeHeight == height;
}

// Runs after every step over all 8192 elements, so it is kept to one branch-free
// pass that the compiler can vectorise, outside the sanitizers' instrumentation
// (it reads only the frame buffer's own array); the rule broken is found after.
__attribute__((no_sanitize("address", "undefined"))) bool pixelsWellFormed(const FrameBuffer& fb)
{
    const std::int32_t* pixels = fb.pixels.data();
    // Clamped so both loops stay inside the array; a product below 0 gives 0, and then the whole
    // array goes through the second loop.
    const std::int32_t inPicture = std::clamp(fb.columns * fb.rows, 0, PictureSize);
    unsigned bad = 0;
    for (std::int32_t index = 0; index < inPicture; ++index) {
        // Each comparison adds a 0 or 1 with no branch, so one bad pixel is enough to leave `bad`
        // non-zero.
        bad |= static_cast<unsigned>(pixels[index] != PixelDark && pixels[index] != PixelLit);
    }
    for (std::int32_t index = inPicture; index < PictureSize; ++index) {
        // Past the picture the raw value is ORed in, so any set bit shows.
        bad |= static_cast<unsigned>(pixels[index]);
    }
    return bad == 0;
}

void checkPixels(const FrameBuffer& fb)
{
    // The fast pass alone decides; the slower loop below runs only to name the broken rule, and
    // since fail never returns, only the first one found is reported.
    if (pixelsWellFormed(fb)) {
        return;
    }
    const std::int32_t inPicture = fb.columns * fb.rows;
    for (std::int32_t index = 0; index < PictureSize; ++index) {
        const std::int32_t pixel = fb.pixels[static_cast<std::size_t>(index)];
        if (index < inPicture) {
            if (pixel != PixelDark && pixel != PixelLit) {
                // The coordinates follow a column-major layout: with 32 rows, index 70 is reported
                // as (2, 6).
                fail("pixel (%d, %d) holds 0x%X", index / fb.rows, index % fb.rows,
                     static_cast<unsigned>(pixel));
            }
        } else if (pixel != PixelDark) {
            fail("element %d, outside the %d x %d picture, holds 0x%X", index, fb.columns,
                 fb.rows, static_cast<unsigned>(pixel));
        }
    }
}

// After a load, every element of the array, inside the picture or not, must be dark.
void checkPictureDark(const FrameBuffer& fb)
{
    for (std::int32_t index = 0; index < PictureSize; ++index) {
        if (fb.pixels[static_cast<std::size_t>(index)] != PixelDark) {
            fail("element %d of the picture is not dark after a load", index);
        }
    }
}

// The state a step starts from; high and low are the two bytes of the instruction at PC, read
// before it runs.
struct Snapshot {
    std::int32_t PC;
    std::int32_t I;
    std::int32_t SP;
    std::array<std::uint8_t, 16> V;
    double delayTimer;
    std::int32_t soundTimer;
    std::int32_t bootMode;
    DisplayMode mode;
    std::size_t toneRequests;
    std::size_t messageBoxes;
    std::uint8_t high;
    std::uint8_t low;
};

Snapshot takeSnapshot(const Machine& machine)
{
    const MachineState& state = machine.state;
    return {state.PC,
            state.I,
            state.SP,
            state.V,
            state.delayTimer,
            state.soundTimer,
            machine.host.bootMode,
            displayModeOf(machine.frameBuffer),
            scripted::toneRequests().size(),
            scripted::messageBoxes().size(),
            readByte(state, state.PC),
            readByte(state, addressPlus(state.PC, 1))};
}

void checkDelayStep(const Machine& machine, const Snapshot& before)
{
    const MachineState& state = machine.state;
    // Exact equality works because the same expression is computed: 3.0 + -0.1 must give the very
    // double the step stored.
    if (state.delayTimer != before.delayTimer + -0.1) {
        fail("a pause step took the delay timer from %.17g to %.17g", before.delayTimer,
             state.delayTimer);
    }
    if (state.PC != before.PC || state.I != before.I || state.SP != before.SP || state.V != before.V) {
        fail("a pause step changed PC, I, SP or V (PC 0x%X -> 0x%X)",
             static_cast<unsigned>(before.PC), static_cast<unsigned>(state.PC));
    }
    if (state.soundTimer != before.soundTimer ||
        scripted::toneRequests().size() != before.toneRequests) {
        fail("a pause step ran the sound timer (%d -> %d)", before.soundTimer, state.soundTimer);
    }
    if (scripted::messageBoxes().size() != before.messageBoxes) {
        fail("a pause step showed a message box");
    }
}

// High nibble F and the given low byte; the X register is the low nibble of high.
bool isFX(const Snapshot& before, std::uint8_t low)
{
    return (before.high >> 4) == 0xF && before.low == low;
}

bool isRestart(const Snapshot& before)
{
    return before.high == 0x00 && before.low == 0xFD;
}

// An executed step ends with the sound timer's count-down: one tone request, at
// the rate the lowered timer gives, whenever the timer was above 0 after the
// instruction. Only FX18 and 00FD (the reset) give it a new value.
void checkSound(const Machine& machine, const Snapshot& before)
{
    std::int32_t afterInstruction = before.soundTimer;
    if (isFX(before, 0x18)) {
        // The new value is read from V[X] after the step.
        afterInstruction = machine.state.V[before.high & 0xF];
    } else if (isRestart(before)) {
        afterInstruction = 0;
    }
    const bool runs = afterInstruction > 0;
    // For example FX18 with V[X] = 10 leaves the timer at 9 and expects one request at rate 9 *
    // 100 + 45000 = 45900, volume 25.
    const std::int32_t expected = runs ? afterInstruction - 1 : afterInstruction;
    if (machine.state.soundTimer != expected) {
        fail("the sound timer is %d after a step that found it at %d, expected %d",
             machine.state.soundTimer, before.soundTimer, expected);
    }
    const auto& requests = scripted::toneRequests();
    // Only requests added during this step count, by the growth of the list.
    const std::size_t made = requests.size() - before.toneRequests;
    if (made != (runs ? 1u : 0u)) {
        fail("%zu tone requests in a step with the sound timer at %d", made, afterInstruction);
    }
    if (runs && (requests.back().rate != expected * 100 + 45000 || requests.back().volume != 25)) {
        fail("tone request at rate %d volume %d with the sound timer at %d",
             requests.back().rate, requests.back().volume, expected);
    }
}

// An executed step changes the delay timer only by FX15 and by the reset of 00FD.
void checkDelayUnchanged(const Machine& machine, const Snapshot& before)
{
    if (!isFX(before, 0x15) && !isRestart(before) && machine.state.delayTimer != before.delayTimer) {
        fail("instruction %02X%02X changed the delay timer from %.17g to %.17g", before.high,
             before.low, before.delayTimer, machine.state.delayTimer);
    }
}

void checkMessageBoxes(const Snapshot& before)
{
    const auto& boxes = scripted::messageBoxes();
    const std::size_t shown = boxes.size() - before.messageBoxes;
    // A step may show at most one box.
    if (shown > 1) {
        fail("one step showed %zu message boxes", shown);
    }
    if (shown == 1 && boxes.back().caption != ModeSwitchCaption &&
        boxes.back().caption != LoadFailureCaption) {
        fail("a message box with the caption \"%s\"", boxes.back().caption.c_str());
    }
}

} // namespace

void fail(const char* format, ...)
{
    std::fputs("machine check failed: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // The trap ends the process, so the fuzzer records the input as a crash; no caller continues
    // past fail.
    __builtin_trap();
}

DisplayMode displayModeOf(const FrameBuffer& fb)
{
    if (isMode(fb, 64, 32, 256, 150)) {
        return DisplayMode::LowRes;
    }
    if (isMode(fb, 128, 64, 512, 280)) {
        return DisplayMode::HighRes;
    }
    // Reached only for an unknown mode; fail does not return, so there is no value to return here.
    fail("the frame buffer is %d x %d (%d, %d), no display mode", fb.columns, fb.rows,
         fb.modeWidth, fb.modeHeight);
}

void checkBetweenSteps(const Machine& machine)
{
    const MachineState& state = machine.state;
    // Called for its check only; the mode is not needed here.
    displayModeOf(machine.frameBuffer);
    checkPixels(machine.frameBuffer);
    // SP may equal StackDepth, one past the last entry.
    if (state.SP < 0 || state.SP > StackDepth) {
        fail("SP is %d", state.SP);
    }
    if (state.jumped != 0) {
        fail("jumped is %d between steps", state.jumped);
    }
    // FX15 sets at most 255 and the pause never takes it below -0.1.
    if (!(state.delayTimer >= -0.1 && state.delayTimer <= 255.0)) {
        fail("the delay timer is %.17g", state.delayTimer);
    }
    if (state.soundTimer < 0 || state.soundTimer > 255) {
        fail("the sound timer is %d", state.soundTimer);
    }
    if (machine.host.bootMode != 0 && machine.host.bootMode != 1) {
        fail("bootMode is %d", machine.host.bootMode);
    }
}

void checkFreshLoad(const Machine& machine, const std::optional<std::vector<std::uint8_t>>& image,
                    DisplayMode modeBefore)
{
    const MachineState& state = machine.state;
    if (!std::equal(SmallFont.begin(), SmallFont.end(), state.memory.begin())) {
        fail("the small font is not at 0x000 after a load");
    }
    if (!std::equal(LargeFont.begin(), LargeFont.end(), state.memory.begin() + LargeFontStart)) {
        fail("the large font is not at 0x050 after a load");
    }
    const auto zero = [](std::uint8_t byte) { return byte == 0; };
    // The bytes between RegisterStore and ProgramStart must be cleared by every load.
    if (!std::all_of(state.memory.begin() + RegisterStore, state.memory.begin() + ProgramStart, zero)) {
        fail("0x0F0 .. 0x1FF are not zero after a load");
    }
    // An image longer than MaxRomImageSize is cut to that size; with no image nothing counts as
    // loaded and all memory from ProgramStart must be zero.
    const std::size_t loaded =
        image ? std::min<std::size_t>(image->size(), MaxRomImageSize) : std::size_t{0};
    if (image && !std::equal(image->begin(), image->begin() + static_cast<std::ptrdiff_t>(loaded),
                             state.memory.begin() + ProgramStart)) {
        fail("memory from 0x200 does not hold the %zu bytes of the file", loaded);
    }
    const auto rest = state.memory.begin() + ProgramStart + static_cast<std::ptrdiff_t>(loaded);
    if (const auto nonZero = std::find_if_not(rest, state.memory.end(), zero);
        nonZero != state.memory.end()) {
        fail("memory at 0x%zX is 0x%02X behind a %zu-byte image",
             static_cast<std::size_t>(nonZero - state.memory.begin()), *nonZero, loaded);
    }
    const bool zeroStack =
        std::all_of(state.stack.begin(), state.stack.end(), [](std::int32_t e) { return e == 0; });
    const bool zeroV = std::all_of(state.V.begin(), state.V.end(), zero);
    // A load sets the delay timer to 20.0; at 0.1 per pause step that makes about 200 pause steps
    // before the first instruction.
    if (state.PC != ProgramStart || state.I != 0 || state.SP != 0 || !zeroStack || !zeroV ||
        state.jumped != 0 || state.soundTimer != 0 || state.delayTimer != 20.0) {
        fail("registers not reset by a load: PC 0x%X I 0x%X SP %d delay %.17g sound %d",
             static_cast<unsigned>(state.PC), static_cast<unsigned>(state.I), state.SP, state.delayTimer,
             state.soundTimer);
    }
    if (machine.host.bootMode != 0) {
        fail("bootMode is %d after loading a ROM image", machine.host.bootMode);
    }
    // A loaded image always starts in LowRes; without one the mode from before the load must stay.
    const DisplayMode expectedMode = image ? DisplayMode::LowRes : modeBefore;
    if (displayModeOf(machine.frameBuffer) != expectedMode) {
        fail("the display mode after a load is %s",
             displayModeOf(machine.frameBuffer) == DisplayMode::LowRes ? "LowRes" : "HighRes");
    }
    checkPictureDark(machine.frameBuffer);
}

void stepAndCheck(Machine& machine, const Surroundings& surroundings)
{
    const Snapshot before = takeSnapshot(machine);
    // Whether the step is a pause is judged before it runs: a timer of 0.05 still pauses and ends
    // at -0.05, within the -0.1 floor that checkBetweenSteps allows.
    const bool pause = before.delayTimer > 0.0;

    executeStep(machine);

    checkBetweenSteps(machine);
    checkMessageBoxes(before);
    // A pause step runs no instruction, so the instruction rules below would not apply to it.
    if (pause) {
        checkDelayStep(machine, before);
        return;
    }
    checkSound(machine, before);
    checkDelayUnchanged(machine, before);
    const std::int32_t speed = machine.host.speed;
    // The speed may only stay at its start value or take one of the two named speeds.
    if (speed != surroundings.startSpeed && speed != NormalSpeed && speed != HighResSpeed) {
        fail("speed is %d", speed);
    }
    // A step may change bootMode only by clearing it to 0.
    if (machine.host.bootMode != before.bootMode && machine.host.bootMode != 0) {
        fail("a step set bootMode to %d", machine.host.bootMode);
    }
    if (isRestart(before)) {
        checkFreshLoad(machine, surroundings.romImage, before.mode);
        const std::size_t shown = scripted::messageBoxes().size() - before.messageBoxes;
        // 00FD reloads the image with no box; without an image it must show exactly one.
        if (shown != (surroundings.romImage ? 0u : 1u)) {
            fail("00FD showed %zu message boxes", shown);
        }
    }
}

} // namespace lumvexor::fuzz
