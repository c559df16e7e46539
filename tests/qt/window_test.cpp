// The main window, its menu bar and the events handed to the shell.
#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <cstdlib>
#include <string>
#include <vector>

#include "qt_test_support.h"
#include "shell/desktop_services.h"
#include "shell/shell.h"
#include "tests/qt/qt_inspect.h"

namespace {

using qt_test::QtToolkitTest;
using toolkit::Event;
namespace inspect = toolkit::qt_inspect;

// Every geometry check below measures against the primary screen's available area, which in Qt
// leaves out panels and task bars rather than the full screen.
QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST_F(QtToolkitTest, MainWindowHasTheTitleAndTheClientAreaBelowItsMenuBar)
{
    // The fixture has already started the services and opened the window with the title and client
    // size that these checks compare against.
    QMainWindow& window = *inspect::mainWindow();
    QWidget& screen = *inspect::screenWidget();
    toolkit::pollEvent();

    EXPECT_EQ(window.windowTitle().toStdString(), qt_test::Title);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.centralWidget(), &screen);
    EXPECT_EQ(screen.size(), QSize(qt_test::ClientWidth, qt_test::ClientHeight));
    EXPECT_GT(window.menuBar()->height(), 0);
    // QRect::bottom() is top + height - 1, hence the + 1: a menu bar at y 0 that is 25 high ends
    // at 24, so the client area must start at 25.
    EXPECT_EQ(screen.y(), window.menuBar()->geometry().bottom() + 1);
    // QWidget::height() leaves out the frame, so this holds only when the client area keeps
    // exactly the asked height and the menu bar adds its own on top.
    EXPECT_EQ(window.height(), qt_test::ClientHeight + window.menuBar()->height());
    // Resizable, with minimise and maximise boxes.
    EXPECT_NE(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(QtToolkitTest, MainWindowIsCentredOnTheScreen)
{
    toolkit::pollEvent();
    const QRect frame = inspect::mainWindow()->frameGeometry();
    const QRect area = availableArea();
    // Centring can only hold when the frame fits; a larger window is checked on its own below.
    ASSERT_LT(frame.width(), area.width());
    ASSERT_LT(frame.height(), area.height());

    // The margins left and right (and above and below) differ by the odd pixel at most.
    EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 1);
    // With a 1024 wide area and a 601 wide frame, the margins are 211 and 212: centring by integer
    // division may leave one pixel over on one side.
    EXPECT_LE(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())), 1);
}

// Each test of this fixture starts the services and opens its own window; TearDown shuts them down
// even when an ASSERT has ended the test early.
class QtToolkitWindow : public ::testing::Test {
protected:
    void TearDown() override { toolkit::shutDownServices(); }
};

TEST_F(QtToolkitWindow, WindowLargerThanTheScreenStartsAtItsCorner)
{
    ASSERT_EQ(toolkit::startServices(), "");
    const QRect area = availableArea();
    ASSERT_TRUE(toolkit::openMainWindow("wide", area.width() + 300, area.height() + 200, 100, 100));
    toolkit::createMenuBar();
    toolkit::fillMenuBar(lumvexor::MenuBar);
    toolkit::pollEvent();

    // The window is not centred into negative coordinates; its frame starts at the available
    // area's top-left instead.
    EXPECT_EQ(inspect::mainWindow()->frameGeometry().topLeft(), area.topLeft());
    EXPECT_EQ(inspect::screenWidget()->size(), QSize(area.width() + 300, area.height() + 200));
}

// One entry of a menu as the user sees it: a separator, an item with its id, or a
// sub-menu with its entries.
struct Entry {
    // An empty label marks a separator; id stays 0 for separators and for entries that open a
    // sub-menu.
    std::string label; // empty for a separator
    int id = 0;
    std::vector<Entry> subMenu = {};
};

struct Menu {
    std::string title;
    std::vector<Entry> entries;
};

const Entry Separator{};

std::vector<Entry> speedItems()
{
    // The slower steps count down from 16 to 12, and the loop gives +1 to +8 the ids 3 + step,
    // that is 4 to 11, so together with the other menus every id from 1 to 19 appears once.
    std::vector<Entry> items = {{"-4", 16}, {"-3", 15}, {"-2", 14}, {"-1", 13}, {"normal", 12}};
    for (int step = 1; step <= 8; ++step) {
        items.push_back({"+" + std::to_string(step), 3 + step});
    }
    return items;
}

const std::vector<Menu>& expectedMenus()
{
    // Built once on first call, so the returned reference stays valid for every test.
    static const std::vector<Menu> menus = {
        {"&File", {{"Open ROM image...", 1}, Separator, {"Exit", 17}}},
        {"&Game", {{"Start game", 2}, {"Reset game", 3}, Separator, {"Game speed", 0, speedItems()}}},
        {"&Help", {{"Website...", 18}, {"About...", 19}}},
    };
    return menus;
}

// Triggers the action and expects exactly its id back from the event poll.
void expectMenuEvent(QAction& action, int id)
{
    action.trigger();
    EXPECT_EQ(toolkit::pollEvent(), Event::Menu);
    EXPECT_EQ(toolkit::menuItemId(), id);
    // A second poll returning None shows that one trigger queued exactly one event.
    EXPECT_EQ(toolkit::pollEvent(), Event::None);
}

void expectEntries(const QMenu& menu, const std::vector<Entry>& expected)
{
    const QList<QAction*> actions = menu.actions();
    // ASSERT ends this call on a count mismatch, so the indexing below never reads past either
    // list.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size())) << menu.title().toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QAction& action = *actions[static_cast<qsizetype>(i)];
        const Entry& entry = expected[i];
        SCOPED_TRACE(menu.title().toStdString() + " / " + entry.label);
        if (entry.label.empty()) {
            EXPECT_TRUE(action.isSeparator());
            continue;
        }
        EXPECT_EQ(action.text().toStdString(), entry.label);
        EXPECT_TRUE(action.shortcut().isEmpty());
        EXPECT_FALSE(action.isCheckable());
        EXPECT_TRUE(action.isEnabled());
        // An entry with a sub-menu reports no id of its own; only its leaves are triggered,
        // through the recursion.
        if (!entry.subMenu.empty()) {
            ASSERT_NE(action.menu(), nullptr);
            expectEntries(*action.menu(), entry.subMenu);
        } else {
            EXPECT_EQ(action.menu(), nullptr);
            // Triggering every leaf makes this walk also check each item's id through the event
            // poll.
            expectMenuEvent(action, entry.id);
        }
    }
}

TEST_F(QtToolkitTest, MenuBarHoldsTheMenusInOrderAndEachItemReportsItsId)
{
    const QList<QAction*> menus = inspect::mainWindow()->menuBar()->actions();
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expectedMenus().size()));
    for (std::size_t i = 0; i < expectedMenus().size(); ++i) {
        const Menu& expected = expectedMenus()[i];
        QMenu* menu = menus[static_cast<qsizetype>(i)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title().toStdString(), expected.title);
        expectEntries(*menu, expected.entries);
    }
}

TEST_F(QtToolkitTest, AmpersandInAnItemLabelIsShownAsItIs)
{
    using Kind = toolkit::MenuEntry::Kind;
    const toolkit::MenuEntry extra[] = {{Kind::Menu, -1, 0, "&Extra"}, {Kind::Item, 0, 50, "Load & run"}};
    toolkit::fillMenuBar(extra);
    // fillMenuBar adds to the existing bar, so the menu it made is the last action.
    QMenu& made = *inspect::mainWindow()->menuBar()->actions().back()->menu();

    EXPECT_EQ(made.title().toStdString(), "&Extra");
    // What the menu shows: the label with the mnemonic markers taken out.
    EXPECT_EQ(made.actions().front()->iconText().toStdString(), "Load & run");
}

TEST_F(QtToolkitTest, PendingItemsComeOutOneAtATimeInOrder)
{
    QMenu& file = *inspect::mainWindow()->menuBar()->actions().front()->menu();
    // Two menu items with a close request between them: they must come out of the poll in this
    // order, one per call.
    file.actions().back()->trigger();  // Exit
    inspect::mainWindow()->close();
    file.actions().front()->trigger(); // Open ROM image...

    EXPECT_EQ(toolkit::pollEvent(), Event::Menu);
    EXPECT_EQ(toolkit::menuItemId(), 17);
    EXPECT_EQ(toolkit::pollEvent(), Event::CloseRequest);
    // menuItemId keeps the last menu event's id across an event of another kind.
    EXPECT_EQ(toolkit::menuItemId(), 17); // the id of the last menu event
    EXPECT_EQ(toolkit::pollEvent(), Event::Menu);
    EXPECT_EQ(toolkit::menuItemId(), 1);
    EXPECT_EQ(toolkit::pollEvent(), Event::None);
}

TEST_F(QtToolkitTest, CloseRequestLeavesTheWindowOpen)
{
    QMainWindow* window = inspect::mainWindow();
    // close() returns false because the close event is refused; the request is queued for the
    // shell instead.
    EXPECT_FALSE(window->close());

    EXPECT_EQ(toolkit::pollEvent(), Event::CloseRequest);
    EXPECT_EQ(toolkit::pollEvent(), Event::None);
    // The same window object is still in place, not one made anew.
    EXPECT_EQ(inspect::mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
