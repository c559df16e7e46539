// How the desktop knows the window. On X11: its class, which the desktop entry's
// StartupWMClass names so that launchers and task bars match the window to the entry,
// and its icon, which must be the one installed into the icon theme, in every size
// drawn. On Wayland: its app_id, the entry's id, by which the desktop finds the entry
// and takes the icon from it.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/emulator.h"

namespace e2e {
namespace {

// The value of one key of the [Desktop Entry] group.
std::string desktopEntryValue(const std::string& key)
{
    std::ifstream entry(LUMVEXOR_E2E_DESKTOP_ENTRY);
    std::string line;
    while (std::getline(entry, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

// _NET_WM_ICON: for each picture its width, its height and then its ARGB pixels,
// row by row.
std::map<int, std::vector<unsigned long>> iconsOf(Window window)
{
    const std::string text = desktop().windowProperty(window, "_NET_WM_ICON", "32c");
    std::map<int, std::vector<unsigned long>> icons;
    const auto equals = text.find('=');
    if (equals == std::string::npos) {
        return icons;
    }
    std::vector<unsigned long> numbers;
    std::istringstream in(text.substr(equals + 1));
    std::string number;
    while (std::getline(in, number, ',')) {
        numbers.push_back(std::stoul(number));
    }
    for (std::size_t at = 0; at + 2 <= numbers.size();) {
        const auto width = numbers[at];
        const auto height = numbers[at + 1];
        const std::size_t end = at + 2 + width * height;
        if (width != height || end > numbers.size()) {
            break;
        }
        icons[static_cast<int>(width)].assign(numbers.begin() + static_cast<long>(at) + 2,
                                              numbers.begin() + static_cast<long>(end));
        at = end;
    }
    return icons;
}

std::vector<int> drawnSizes()
{
    std::vector<int> sizes;
    std::istringstream in(LUMVEXOR_E2E_ICON_SIZES);
    std::string size;
    while (std::getline(in, size, ',')) {
        sizes.push_back(std::stoi(size));
    }
    return sizes;
}

std::vector<unsigned long> installedIcon(int size)
{
    const QString file = QStringLiteral(LUMVEXOR_E2E_ICON_THEME "/%1x%1/apps/" LUMVEXOR_E2E_APP_ID ".png").arg(size);
    const QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32);
    std::vector<unsigned long> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            pixels.push_back(image.pixel(x, y));
        }
    }
    return pixels;
}

class Identity : public Scenario {};

TEST_F(Identity, WindowClassIsTheEntrysStartupWMClassAndTheIconIsTheInstalledOne)
{
    if (desktop().platform() != Platform::X11) {
        GTEST_SKIP() << "window classes and _NET_WM_ICON are X11's";
    }
    const std::string startupClass = desktopEntryValue("StartupWMClass");
    ASSERT_FALSE(startupClass.empty()) << "the desktop entry names no StartupWMClass";

    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());

    // WM_CLASS holds the instance name, then the class.
    const std::string wmClass = desktop().windowProperty(emulator.window(), "WM_CLASS", "8s");
    std::smatch names;
    ASSERT_TRUE(std::regex_search(wmClass, names, std::regex(R"re(= "([^"]*)", "([^"]*)")re"))) << wmClass;
    EXPECT_EQ(names[2].str(), startupClass) << wmClass;

    const std::map<int, std::vector<unsigned long>> icons = iconsOf(emulator.window());
    std::vector<int> sizes;
    for (const auto& [size, pixels] : icons) {
        sizes.push_back(size);
    }
    EXPECT_EQ(sizes, drawnSizes()) << "the sizes in _NET_WM_ICON";
    for (const auto& [size, pixels] : icons) {
        EXPECT_TRUE(pixels == installedIcon(size)) << "the window's " << size << " px icon is not the installed one";
    }
}

TEST_F(Identity, OnWaylandTheAppIdIsTheEntrysId)
{
    if (desktop().platform() != Platform::Wayland) {
        GTEST_SKIP() << "app_id is Wayland's";
    }
    Emulator& emulator = startEmulator();
    ASSERT_TRUE(emulator.waitForMainWindow());
    EXPECT_EQ(desktop().windowClass(emulator.window()), LUMVEXOR_E2E_APP_ID);
    EXPECT_TRUE(std::filesystem::exists(LUMVEXOR_E2E_DESKTOP_ENTRY)) << "no entry of that id";
}

} // namespace
} // namespace e2e
