#include "tests/qt/qt_inspect.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "frontends/qt/qt_services.h"
#include "frontends/qt/screen.h"

namespace toolkit::qt_inspect {

QMainWindow* mainWindow()
{
    return qt::mainWindow();
}

QWidget* screenWidget()
{
    return qt::screenWidget();
}

bool audioDevice()
{
    return alcGetCurrentContext() != nullptr;
}

unsigned toneSource()
{
    if (!audioDevice()) {
        return 0;
    }
    // OpenAL names its sources with small numbers from 1 on; the first one that
    // exists is the tone's, the only one the toolkit makes.
    for (ALuint name = 1; name <= 1024; ++name) {
        if (alIsSource(name) == AL_TRUE) {
            return name;
        }
    }
    return 0;
}

unsigned toneBuffer()
{
    const ALuint source = toneSource();
    ALint buffer = 0;
    if (source != 0) {
        alGetSourcei(source, AL_BUFFER, &buffer);
    }
    return static_cast<unsigned>(buffer);
}

} // namespace toolkit::qt_inspect
