// The services the machine core calls, scripted, and their script: held keys, the
// random source, message boxes and tone requests.
#include <cstdio>

#include "core/machine_services.h"
#include "frontends/common/drawing.h"
#include "frontends/common/random_bytes.h"
#include "tests/scripted/script.h"

using scripted::script;
using scripted::Script;

namespace scripted {

// Assigning a default-constructed Script puts held keys, records, counters, echo settings and the
// random source back to their starting values. The drawing release means no test inherits the
// previous test's drawing state.
void reset()
{
    script() = Script{};
    toolkit::drawing::releaseAll();
}

void holdScanCode(int scanCode, bool down)
{
    // Codes outside 0 to 255 are dropped, so they never index past the 256 entries of held.
    if (scanCode >= 0 && scanCode < 256) {
        script().held[static_cast<std::size_t>(scanCode)] = down;
    }
}

void releaseAllKeys()
{
    script().held.fill(false);
}

void setWindowActive(bool active)
{
    script().windowActive = active;
}

void seedRandom(std::uint32_t seed)
{
    script().random.seed(seed);
}

const std::vector<MessageBox>& messageBoxes()
{
    return script().messageBoxes;
}

const std::vector<ToneRequest>& toneRequests()
{
    return script().toneRequests;
}

long long keyboardPolls()
{
    return script().keyboardPolls;
}

int lastRandomByte()
{
    return script().lastRandomByte;
}

long randomDraws()
{
    return script().randomDraws;
}

void setMessageBoxEcho(bool on, const std::string& lead)
{
    script().echoMessageBoxes = on;
    script().echoLead = lead;
}

void setKeepRecords(bool keep)
{
    script().keepRecords = keep;
}

long long messageBoxCount()
{
    return script().messageBoxCount;
}

long long toneRequestCount()
{
    return script().toneRequestCount;
}

ToneRequest lastToneRequest()
{
    return script().lastToneRequest;
}

} // namespace scripted

namespace toolkit {

void showMessageBox(std::string_view caption, std::string_view text)
{
    Script& s = script();
    // The count rises for every box even when keepRecords is off, so a test can count boxes
    // without keeping their texts.
    ++s.messageBoxCount;
    if (s.keepRecords) {
        s.messageBoxes.push_back({std::string(caption), std::string(text)});
    }
    if (s.echoMessageBoxes) {
        // The precision taken from each view's size prints exactly its characters, since a
        // string_view need not end with a terminator.
        std::fprintf(stderr, "%s%.*s: %.*s\n", s.echoLead.c_str(), static_cast<int>(caption.size()),
                     caption.data(), static_cast<int>(text.size()), text.data());
    }
}

int randomByte()
{
    // As the frontends draw, so that a seed gives the same bytes.
    Script& s = script();
    // Draws from the seeded source with the same helper as the frontends. It also keeps the last
    // byte and the number of draws for tests to read back.
    s.lastRandomByte = toolkit::randomByteFrom(s.random);
    ++s.randomDraws;
    return s.lastRandomByte;
}

bool pollKeyboard()
{
    Script& s = script();
    ++s.keyboardPolls;
    // While the window is inactive the snapshot is cleared, so isScanCodeDown reports every key
    // up. held itself is kept, so the keys count again at the first poll after the window becomes
    // active.
    if (!s.windowActive) {
        s.snapshot.fill(false);
        return false;
    }
    // isScanCodeDown reads only this copy, so a holdScanCode call is seen by the core only after
    // the next poll.
    s.snapshot = s.held;
    return true;
}

bool isScanCodeDown(int scanCode)
{
    return scanCode >= 0 && scanCode < 256 && script().snapshot[static_cast<std::size_t>(scanCode)];
}

void setToneRate(int samplesPerSecond)
{
    script().toneRate = samplesPerSecond;
}

void playTone(int volume)
{
    Script& s = script();
    // Pairs the volume with whatever rate setToneRate stored last, so the order of the two calls
    // decides the recorded rate.
    s.lastToneRequest = {s.toneRate, volume};
    ++s.toneRequestCount;
    if (s.keepRecords) {
        s.toneRequests.push_back(s.lastToneRequest);
    }
}

} // namespace toolkit
