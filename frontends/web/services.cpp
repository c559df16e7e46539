// Start and end of the page's services. The page is there before the module starts,
// so the toolkit always starts; the exit path stops the animation frames and the
// sound, lets the sprites and buffers go, and says on the page that the emulator has
// ended.
#include "frontends/common/drawing.h"
#include "frontends/web/web_page.h"
#include "shell/desktop_services.h"

namespace toolkit {

std::string startServices()
{
    return {};
}

void shutDownServices()
{
    lumvexor_page_stopAnimationFrames();
    lumvexor_page_stopSound();
    drawing::releaseAll();
    lumvexor_page_showEnded();
}

} // namespace toolkit
