// The services the shell calls, scripted, and their script: start-up, the keyboard's
// and the sound's start, window, menu bar, events, screen, clock and dialogs.
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/common/drawing.h"
#include "shell/desktop_services.h"
#include "tests/scripted/script.h"

using scripted::script;

namespace {

// The record is appended to the log that calls() returns, in the order the calls arrive.
void record(std::string call)
{
    script().calls.push_back(std::move(call));
}

} // namespace

namespace scripted {

void setStartFailure(const std::string& failure)
{
    script().startFailure = failure;
}

void setWindowOpens(bool opens)
{
    script().windowOpens = opens;
}

const std::vector<std::string>& calls()
{
    return script().calls;
}

void queueEvent(toolkit::Event event)
{
    script().events.push_back(event);
}

void queueMenuEvent(int id)
{
    // A menu event takes its id from the second queue only when pollEvent hands it out. A Menu
    // event queued through queueEvent has no id of its own, so menuItemId keeps its previous
    // value.
    script().events.push_back(toolkit::Event::Menu);
    script().menuIds.push_back(id);
}

void setClock(std::int64_t milliseconds)
{
    script().clock = milliseconds;
}

void queueFileAnswer(const std::string& path)
{
    script().fileAnswers.push_back(path);
}

const std::vector<FileRequest>& fileRequests()
{
    return script().fileRequests;
}

const std::vector<std::string>& webAddresses()
{
    return script().webAddresses;
}

int flips()
{
    return script().flips;
}

const toolkit::raster::Image& presented()
{
    return script().presented;
}

} // namespace scripted

namespace toolkit {

std::string startServices()
{
    record("startServices");
    // An empty string reports success. Any other text is the scripted start-up failure.
    return script().startFailure;
}

void shutDownServices()
{
    record("shutDownServices");
    // Marking the window closed makes any later createMenuBar report false.
    script().windowOpen = false;
    drawing::releaseAll();
}

void startKeyboard()
{
    record("startKeyboard");
}

void startSound()
{
    record("startSound");
}

void loadTone(std::span<const std::uint8_t> wave)
{
    record("loadTone " + std::to_string(wave.size()));
}

bool openMainWindow(std::string_view title, int clientWidth, int clientHeight, int x, int y)
{
    record("openMainWindow " + std::string(title) + " " + std::to_string(clientWidth) + "x" +
           std::to_string(clientHeight) + " at " + std::to_string(x) + "," + std::to_string(y));
    // The scripted choice is stored as the window's state, so createMenuBar also reports whether
    // the window opened.
    script().windowOpen = script().windowOpens;
    return script().windowOpen;
}

bool createMenuBar()
{
    record("createMenuBar");
    return script().windowOpen;
}

// Each entry's parent must come earlier in entries, because paths[parent] reads an entry already
// handled. A negative parent means a top-level entry.
void fillMenuBar(std::span<const MenuEntry> entries)
{
    // Each entry as its path from the bar: "menu &Game > Game speed > 16 -4".
    std::vector<std::string> paths;
    for (const MenuEntry& entry : entries) {
        std::string path = entry.parent < 0 ? "menu " : paths[static_cast<std::size_t>(entry.parent)] + " > ";
        switch (entry.kind) {
        case MenuEntry::Kind::Menu:
        case MenuEntry::Kind::SubMenu:
            path += std::string(entry.label);
            break;
        case MenuEntry::Kind::Item:
            // For example, a menu "&File" at index 0 and an item with id 1 and parent 0 record
            // "menu &File" and then "menu &File > 1 Open ROM image...".
            path += std::to_string(entry.id) + " " + std::string(entry.label);
            break;
        case MenuEntry::Kind::Separator:
            path += "separator";
            break;
        }
        record(path);
        // Separators are stored too, so that paths stays index-aligned with entries.
        paths.push_back(path);
    }
}

Event pollEvent()
{
    // An empty queue yields Event::None, and polling is never logged in calls.
    if (script().events.empty()) {
        return Event::None;
    }
    const Event event = script().events.front();
    script().events.pop_front();
    if (event == Event::Menu && !script().menuIds.empty()) {
        script().menuItemId = script().menuIds.front();
        script().menuIds.pop_front();
    }
    return event;
}

int menuItemId()
{
    return script().menuItemId;
}

void startScreen()
{
    record("startScreen");
}

void openScreen(int width, int height)
{
    record("openScreen " + std::to_string(width) + "x" + std::to_string(height));
    // The hidden buffer takes the screen size here, and flip later presents that buffer.
    drawing::resizeHiddenBuffer(width, height);
}

void setFrameRate(int framesPerSecond)
{
    record("setFrameRate " + std::to_string(framesPerSecond));
}

// Flips are only counted, never logged. Each flip replaces presented with the colours of the whole
// hidden buffer.
void flip()
{
    ++script().flips;
    script().presented = raster::colours(drawing::hiddenBuffer());
}

std::int64_t milliseconds()
{
    // The clock only moves when a test calls setClock.
    return script().clock;
}

std::string currentDirectory()
{
    std::string directory = std::filesystem::current_path().string();
    // A separator is appended unless the path already ends in one, for example "/work" becomes
    // "/work/".
    if (directory.empty() || directory.back() != std::filesystem::path::preferred_separator) {
        directory += std::filesystem::path::preferred_separator;
    }
    return directory;
}

std::string openFileRequester(std::string_view title, std::string_view startFolder,
                              std::string_view filterName)
{
    record("openFileRequester " + std::string(title));
    // Every request is recorded, including those that end up cancelled.
    script().fileRequests.push_back({std::string(title), std::string(startFolder), std::string(filterName)});
    if (script().fileAnswers.empty()) {
        // An empty answer stands for a cancelled requester.
        return {};
    }
    std::string answer = script().fileAnswers.front();
    script().fileAnswers.pop_front();
    return answer;
}

void openWebAddress(std::string_view address)
{
    record("openWebAddress " + std::string(address));
    // The address is logged twice, once in calls and once in webAddresses; nothing is opened.
    script().webAddresses.emplace_back(address);
}

} // namespace toolkit
