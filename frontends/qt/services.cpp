// Start and end of the Linux desktop's services: the one QApplication, made only
// where a window can be opened, on the window system chosen then, and the exit path
// that releases every service in turn.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "frontends/common/drawing.h"
#include "frontends/qt/qt_services.h"
#include "frontends/qt/window_system.h"
#include "shell/desktop_services.h"

namespace {

// QApplication keeps references to these for its whole life; the emulator reads no
// command line, so Qt is given none either.
int argumentCount = 1;
char programName[] = "lumvexor";
char* arguments[] = {programName, nullptr};

std::unique_ptr<QApplication> application;

// What Qt says while its window system starts is held back: a start that fails ends
// with our one line alone, and a start that succeeds passes it on afterwards.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Qt gives up on its platform plugin this way and would abort next.
        const std::string line = toolkit::qt::failedDisplay(toolkit::qt::displayEnvironment());
        std::fprintf(stderr, "%s\n", line.c_str());
        std::_Exit(1);
    }
    heldMessages.push_back({type, QByteArray(context.category ? context.category : ""), text});
}

void passOnHeldMessages()
{
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
}

// Qt's own dialogs keep what they last showed (the file requester its folder, its
// history and its view) in a user settings file. The emulator saves nothing: those
// settings are aimed at a folder that can never be made, so every write of them
// fails quietly and no file appears anywhere.
void keepSettingsUnsaved()
{
#if !defined(_WIN32) && !defined(__APPLE__)
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
#endif
}

// The chip of the splash picture, in every size drawn at build time: the window
// manager, the task bar and the message boxes each take the size they need.
QIcon programIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/program-icon"));
    for (const QString& name : sizes.entryList(QDir::Files)) {
        icon.addFile(sizes.filePath(name));
    }
    return icon;
}

} // namespace

namespace toolkit {

std::string startServices()
{
    if (application) {
        return {};
    }
    const qt::DisplayEnvironment environment = qt::displayEnvironment();
    if (std::string missing = qt::missingDisplay(environment); !missing.empty()) {
        return missing;
    }
    keepSettingsUnsaved();
    qt::prepareWindowSystems(environment);
    heldMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(holdStartMessage);
    application = std::make_unique<QApplication>(argumentCount, arguments);
    QGuiApplication::setDesktopFileName(QStringLiteral("net.quorvane.Lumvexor"));
    qInstallMessageHandler(previous);
    passOnHeldMessages();
    QApplication::setWindowIcon(programIcon());
    qt::chooseWindowSystem();
    return {};
}

void shutDownServices()
{
    qt::releaseSound();
    qt::releaseKeyboard();
    qt::releaseScreen();
    drawing::releaseAll();
    qt::releaseWindow();
    qt::releaseWindowSystem();
    application.reset();
}

} // namespace toolkit
