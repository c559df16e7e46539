/*
 * Builds the emulator's sprites and draws each frame from the machine's frame buffer. A frame is a
 * black background, then the splash while the host's boot mode is 1, then one white square for
 * every lit pixel. The squares are 8 pixels wide when the mode width is 256 and 4 pixels wide
 * otherwise.
 */
#include "shell/presentation.h"

namespace lumvexor {

namespace {

constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t White = 0xFFFFFF;

toolkit::Sprite filledSprite(int width, int height, std::uint32_t rgb)
{
    const toolkit::Sprite sprite = toolkit::createSprite(width, height);
    toolkit::fillSprite(sprite, rgb);
    return sprite;
}

} // namespace

Sprites createSprites()
{
    Sprites sprites;
    sprites.background = filledSprite(ScreenWidth, ScreenHeight, Black);
    sprites.smallSquare = filledSprite(4, 4, White);
    sprites.largeSquare = filledSprite(8, 8, White);
    sprites.splash = toolkit::createSpriteFromBmp(SplashPicture);
    return sprites;
}

void drawFrame(const Sprites& sprites, const Machine& machine)
{
    const FrameBuffer& frameBuffer = machine.frameBuffer;
    // Flipping first shows what the previous call drew, so this frame goes to the hidden buffer
    // and only appears at the next call.
    toolkit::flip();
    toolkit::clearScreen(Black);
    toolkit::drawSprite(sprites.background, 0, 0);
    if (machine.host.bootMode == 1) {
        toolkit::drawSprite(sprites.splash, 0, 0);
    }
    const bool lowRes = frameBuffer.modeWidth == 256;
    const toolkit::Sprite square = lowRes ? sprites.largeSquare : sprites.smallSquare;
    // Square size and spacing stay equal so lit pixels tile without gaps. For example, the pixel
    // at column 10 is drawn at x 80 in the 256-wide mode and at x 40 otherwise.
    const int scale = lowRes ? 8 : 4;
    for (std::int32_t x = 0; x < frameBuffer.columns; ++x) {
        for (std::int32_t y = 0; y < frameBuffer.rows; ++y) {
            if (pixelAt(frameBuffer, x, y) == PixelLit) {
                toolkit::drawSprite(square, x * scale, y * scale);
            }
        }
    }
}

} // namespace lumvexor
