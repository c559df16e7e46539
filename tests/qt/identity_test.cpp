// How the desktop knows the program: the application id that matches the window to
// its desktop entry, and the icon that the window and its message boxes carry, the
// very pictures that are installed into the icon theme.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "qt_test_support.h"
#include "core/machine_services.h"
#include "tests/qt/qt_inspect.h"

#if !defined(LUMVEXOR_APP_ID) || !defined(LUMVEXOR_ICON_THEME) || !defined(LUMVEXOR_ICON_SIZES)
#error "the application id, the icon theme folder and the icon sizes come from the build"
#endif

namespace {

using qt_test::onModalDialog;
using qt_test::QtToolkitTest;
namespace inspect = toolkit::qt_inspect;

// Splits the build's comma-separated sizes, so "16,32" gives {16, 32}. The order is kept, and the
// sorted list below matches only if the build lists the sizes in ascending order.
std::vector<int> iconSizes()
{
    std::vector<int> sizes;
    for (const QString& size : QString::fromUtf8(LUMVEXOR_ICON_SIZES).split(u',')) {
        sizes.push_back(size.toInt());
    }
    return sizes;
}

QImage installedIcon(int size)
{
    // %1 appears twice, and arg fills both with the size: 32 gives <theme>/32x32/apps/<app
    // id>.png.
    const QString file = QStringLiteral(LUMVEXOR_ICON_THEME "/%1x%1/apps/" LUMVEXOR_APP_ID ".png").arg(size);
    // Both images are converted to ARGB32 so that the comparisons see the same pixel format on
    // each side.
    return QImage(file).convertToFormat(QImage::Format_ARGB32);
}

QImage shown(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(QtToolkitTest, DesktopFileNameIsTheApplicationIdOfTheInstalledEntry)
{
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), LUMVEXOR_APP_ID);
}

TEST_F(QtToolkitTest, MainWindowCarriesTheInstalledIconInEverySize)
{
    const QIcon icon = inspect::mainWindow()->windowIcon();
    ASSERT_FALSE(icon.isNull()) << "the window has no icon of its own: the window manager's default shows";

    std::vector<int> available;
    // Each size is recorded once per entry, so a duplicate or a missing size makes the vectors
    // differ.
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        available.push_back(size.width());
    }
    std::sort(available.begin(), available.end());
    EXPECT_EQ(available, iconSizes());

    for (const int size : iconSizes()) {
        const QImage expected = installedIcon(size);
        ASSERT_EQ(expected.size(), QSize(size, size)) << "the icon drawn at build time, " << size << " px";
        EXPECT_TRUE(shown(icon, size) == expected) << "the window's icon at " << size << " px";
    }
}

TEST_F(QtToolkitTest, MessageBoxCarriesTheProgramIcon)
{
    QImage boxIcon;
    onModalDialog([&boxIcon](QWidget& dialog) {
        // The icon is taken at 32 px, so the comparison below needs 32 among the installed sizes.
        boxIcon = shown(dialog.windowIcon(), 32);
        // Closing the box ends its modal loop so that showMessageBox returns.
        dialog.close();
    });
    toolkit::showMessageBox("Lumvexor", "No game was loaded!");
    ASSERT_FALSE(boxIcon.isNull());
    EXPECT_TRUE(boxIcon == installedIcon(32));
}

} // namespace
