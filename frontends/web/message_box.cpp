// The message box is the browser's own alert: the caption on its first line, the text
// below. It holds the page's one thread until it is dismissed, also when the machine
// shows it in the middle of a step, so nothing runs while it is open, exactly as the
// desktop's modal box holds the loop. (A box of the page's own could not stop a step
// halfway: the rest of the slice would run under it.)
#include <string>

#include "core/machine_services.h"
#include "frontends/web/web_page.h"

namespace toolkit {

void showMessageBox(std::string_view caption, std::string_view text)
{
    std::string message(caption);
    message += "\n\n";
    message += text;
    lumvexor_page_alert(message.c_str());
    // The box took the key events while it was open: a key let go there was never told.
    web::forgetHeldKeys();
}

} // namespace toolkit
