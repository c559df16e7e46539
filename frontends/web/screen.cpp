// The drawing screen in the page: the animation frame is the display's retrace. A
// module call cannot sleep, so the flip's pace (frontends/common/frame_pace.h) is kept
// across animation frames: a flip puts its picture on in the animation frame that
// runs it, and where the flip would sleep the module returns to the browser instead,
// and runs again at the first animation frame past that moment. So on a 60 Hz
// display a picture goes on about 31 times a second, each at a frame of its own, and
// none is replaced before the browser has shown it.
//
// Where the browser stops animation frames (a hidden tab), the machine stands still,
// and goes on from where it was when they come again.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "frontends/common/drawing.h"
#include "frontends/common/frame_pace.h"
#include "frontends/web/web_page.h"
#include "shell/desktop_services.h"

namespace {

namespace pacing = toolkit::pacing;

struct Screen {
    pacing::FramePace pace;
    bool open = false;
    pacing::Clock::time_point frameTime{}; // when the current animation frame began
    pacing::Clock::time_point resumeAt{};  // where the last flip would have slept to
    bool flipped = false;                  // in the current animation frame
    long long flips = 0;
    std::vector<std::uint8_t> rgba; // the shown picture as the canvas takes it
};
Screen screen;

pacing::Clock::time_point fromPageTime(double milliseconds)
{
    return pacing::Clock::time_point(
        std::chrono::duration_cast<pacing::Clock::duration>(std::chrono::duration<double, std::milli>(milliseconds)));
}

// Where the shown picture differs from the one before, as one rectangle.
toolkit::raster::Rect changedArea(const toolkit::raster::Image& picture)
{
    const auto& places = toolkit::drawing::changedPlaces();
    if (places.empty()) {
        return {};
    }
    toolkit::raster::Rect area{picture.width, picture.height, 0, 0};
    for (const toolkit::raster::Rect& place : places) {
        area.left = std::min(area.left, std::max(place.left, 0));
        area.top = std::min(area.top, std::max(place.top, 0));
        area.right = std::max(area.right, std::min(place.right, picture.width));
        area.bottom = std::max(area.bottom, std::min(place.bottom, picture.height));
    }
    return area;
}

// The picture goes to the canvas at once: what this animation frame draws is what the
// browser shows at its next refresh.
void present()
{
    const toolkit::raster::Image& picture = toolkit::drawing::flipBuffers();
    const std::size_t pixels = picture.pixels.size();
    screen.rgba.resize(pixels * 4);
    const toolkit::raster::Rect area = changedArea(picture);
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                   static_cast<std::size_t>(x);
            const std::uint32_t rgb = picture.pixels[at];
            screen.rgba[4 * at] = static_cast<std::uint8_t>(rgb >> 16);
            screen.rgba[4 * at + 1] = static_cast<std::uint8_t>(rgb >> 8);
            screen.rgba[4 * at + 2] = static_cast<std::uint8_t>(rgb);
            screen.rgba[4 * at + 3] = 0xFF;
        }
    }
    lumvexor_page_present(screen.rgba.data(), picture.width, picture.height, area.left, area.top, area.right,
                          area.bottom);
}

// The page as the flip's pace sees a display: the flip runs inside an animation frame,
// which is its retrace; the sleep is kept by the animation frames that follow.
struct PageDisplay {
    pacing::Clock::time_point now() const { return screen.frameTime; }
    bool waitForRetrace(pacing::Clock::time_point) { return true; }
    void present()
    {
        if (screen.open) {
            ::present();
        }
        screen.flipped = true;
        ++screen.flips;
    }
    void sleepUntil(pacing::Clock::time_point moment) { screen.resumeAt = std::max(screen.resumeAt, moment); }
};

} // namespace

namespace toolkit {

void startScreen()
{
    screen = Screen{};
}

void openScreen(int width, int height)
{
    drawing::resizeHiddenBuffer(width, height);
    screen.open = true;
}

void setFrameRate(int framesPerSecond)
{
    pacing::setFrameRate(screen.pace, framesPerSecond);
}

void flip()
{
    PageDisplay display;
    pacing::flip(screen.pace, display);
}

namespace web {

bool beginAnimationFrame(double time)
{
    screen.frameTime = fromPageTime(time);
    screen.flipped = false;
    // A picture put on late is not followed by another within half a refresh.
    return screen.frameTime >= screen.resumeAt && screen.frameTime >= pacing::earliestPicture(screen.pace);
}

bool flippedThisFrame()
{
    return screen.flipped;
}

} // namespace web

} // namespace toolkit

extern "C" {

// The flips so far: the pictures put on the canvas.
EMSCRIPTEN_KEEPALIVE double lumvexor_flipCount()
{
    return static_cast<double>(screen.flips);
}

} // extern "C"
