// The main window, its menu bar, and the events it hands to the shell one at a time:
// menu choices and close requests wait in a queue of our own; everything else Qt
// handles while the queue is being filled.
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <vector>

#include "frontends/common/event_queue.h"
#include "frontends/common/menu_labels.h"
#include "frontends/qt/qt_services.h"
#include "frontends/qt/screen.h"
#include "shell/desktop_services.h"

namespace {

class MainWindow final : public QMainWindow {
public:
    explicit MainWindow(toolkit::events::EventQueue& events)
        : events(events)
    {
    }

protected:
    // The close box only asks: the shell ends the program, and the window stays
    // until then.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        toolkit::events::queueEvent(events, toolkit::Event::CloseRequest);
    }

private:
    toolkit::events::EventQueue& events;
};

struct Window {
    toolkit::events::EventQueue events;
    std::unique_ptr<MainWindow> window;
    toolkit::qt::ScreenWidget* screen = nullptr; // owned by the window
    QSize clientSize;
    // From opening to the first poll the window keeps its drawing area at the client
    // size while the menu bar above it fills, and stays centred.
    bool startingUp = false;
};
Window state;

// The frame's left and top edges at (available − frame) / 2 per axis, or at the
// area's edge where the window is larger.
void centre(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.move(area.left() + std::max(0, (area.width() - frame.width()) / 2),
                area.top() + std::max(0, (area.height() - frame.height()) / 2));
}

void fitClientArea()
{
    if (!state.startingUp) {
        return;
    }
    const QWidget* menuBar = state.window->menuWidget();
    const int menuHeight = menuBar != nullptr ? menuBar->sizeHint().height() : 0;
    state.window->resize(state.clientSize.width(), state.clientSize.height() + menuHeight);
    centre(*state.window);
}

} // namespace

namespace toolkit {

bool openMainWindow(std::string_view title, int clientWidth, int clientHeight, int x, int y)
{
    if (QCoreApplication::instance() == nullptr) {
        return false;
    }
    if (state.window) {
        return true;
    }
    state.window = std::make_unique<MainWindow>(state.events);
    MainWindow& window = *state.window;
    window.setWindowTitle(qt::toQString(title));
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    state.clientSize = QSize(clientWidth, clientHeight);
    state.screen = new qt::ScreenWidget(state.clientSize);
    window.setCentralWidget(state.screen);
    state.screen->setFocus();
    window.resize(state.clientSize);
    window.move(x, y); // asked for there; the centring has the last word
    window.show();
    state.startingUp = true;
    fitClientArea(); // the layout and the frame are known once the window is shown
    return true;
}

bool createMenuBar()
{
    if (!state.window) {
        return false;
    }
    // Shown at once, not at the next event pass, so that the window can make room for it.
    state.window->menuBar()->show();
    fitClientArea();
    return true;
}

void fillMenuBar(std::span<const MenuEntry> entries)
{
    if (!state.window) {
        return;
    }
    // Each entry goes into a menu made before it: the menus by the entries' index.
    QMenuBar* bar = state.window->menuBar();
    std::vector<QMenu*> menus(entries.size(), nullptr);
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const MenuEntry& entry = entries[at];
        QMenu* parent = entry.parent < 0 ? nullptr : menus[static_cast<std::size_t>(entry.parent)];
        const QString text = qt::toQString(menus::markedUpLabel(entry));
        switch (entry.kind) {
        case MenuEntry::Kind::Menu:
            menus[at] = bar->addMenu(text);
            break;
        case MenuEntry::Kind::SubMenu:
            menus[at] = parent->addMenu(text);
            break;
        case MenuEntry::Kind::Item: {
            QAction* action = parent->addAction(text);
            action->setMenuRole(QAction::NoRole); // "About..." stays where it was put
            QObject::connect(action, &QAction::triggered, action,
                             [id = entry.id] { events::queueEvent(state.events, Event::Menu, id); });
            break;
        }
        case MenuEntry::Kind::Separator:
            parent->addSeparator();
            break;
        }
    }
    fitClientArea();
}

Event pollEvent()
{
    state.startingUp = false;
    if (state.events.pending.empty() && QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Objects that Qt hands to deleteLater go when control is back at the top of
        // the event loop; this loop is ours, so here is that top.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return events::takeEvent(state.events);
}

int menuItemId()
{
    return state.events.menuItemId;
}

namespace qt {

QMainWindow* mainWindow()
{
    return state.window.get();
}

ScreenWidget* screenWidget()
{
    return state.screen;
}

bool mainWindowActive()
{
    return state.window && state.window->isActiveWindow();
}

void releaseWindow()
{
    state.window.reset();
    state = Window{};
}

} // namespace qt

} // namespace toolkit
