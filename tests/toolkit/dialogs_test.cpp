// Dialogs, the current directory, the web address, the clock and the random bytes.
#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QUrl>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "qt_test_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/toolkit/qt_inspect.h"
#include "toolkit/desktop_services.h"
#include "toolkit/machine_services.h"

namespace {

using qt_test::onModalDialog;
using qt_test::QtToolkitTest;
namespace inspect = toolkit::qt_inspect;

// The title is non-ASCII to check that UTF-8 comes through unchanged, and the text holds markup
// that has to stay literal in plain-text format.
TEST_F(QtToolkitTest, MessageBoxShowsCaptionAndTextWithOneOkButtonUntilDismissed)
{
    bool shown = false;
    // The handler is registered first because showMessageBox does not return until the box is
    // closed, here by clicking its Ok button.
    onModalDialog([&shown](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        shown = true;
        EXPECT_EQ(box->windowTitle().toStdString(), "Lumvexor – Größe");
        EXPECT_EQ(box->text().toStdString(), "<b>No game</b> was loaded!");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->parentWidget(), inspect::mainWindow());
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(box->standardButton(buttons.front()), QMessageBox::Ok);
        buttons.front()->click();
    });
    toolkit::showMessageBox("Lumvexor – Größe", "<b>No game</b> was loaded!");
    // shown catches a handler that never ran, since then none of the expectations inside it would
    // fail.
    EXPECT_TRUE(shown);
}

class FileRequesterTest : public QtToolkitTest {
protected:
    void SetUp() override
    {
        QtToolkitTest::SetUp();
        folder = games.path();
        std::ofstream(folder / "PONG") << "rom";
        // The start folder ends in a slash, the form that currentDirectory returns.
        startFolder = folder.string() + "/";
        workingFolder = QDir::currentPath();
    }
    void TearDown() override
    {
        // Each requester test also checks that choosing a file left the process's current
        // directory where it was.
        EXPECT_EQ(QDir::currentPath(), workingFolder) << "the requester moved the current directory";
        QtToolkitTest::TearDown();
    }

    // Opens the requester; the user types a name and presses Open, or cancels when
    // the name is null.
    std::string choose(const char* typed)
    {
        onModalDialog([this, typed](QWidget& dialog) {
            auto* requester = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(requester, nullptr);
            EXPECT_EQ(requester->windowTitle().toStdString(), "Lumvexor, please select a rom to emulate...");
            EXPECT_EQ(requester->directory().absolutePath().toStdString(), folder.string());
            EXPECT_EQ(requester->nameFilters(), QStringList{QStringLiteral("Chip8 ROM (*)")});
            if (typed == nullptr) {
                requester->reject();
                return;
            }
            type(*requester, typed);
            // accept() closes the dialog as Open does, taking the typed name without finding and
            // clicking the button.
            static_cast<QDialog*>(requester)->accept();
        });
        return toolkit::openFileRequester("Lumvexor, please select a rom to emulate...", startFolder, "Chip8 ROM");
    }

    static void type(QFileDialog& requester, const std::string& name)
    {
        auto* edit = requester.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The test stops here when the dialog has no line edit of that object name.
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(name));
    }

    // Each fixture gets a fresh folder, holding only PONG, that is removed when the test ends.
    const lumvexor::test::ScratchFolder games{"lumvexor-games"};
    std::filesystem::path folder;
    std::string startFolder;
    QString workingFolder;
};

TEST_F(FileRequesterTest, ChosenFileComesBackAsItsAbsolutePath)
{
    EXPECT_EQ(choose("PONG"), (folder / "PONG").string());
}

TEST_F(FileRequesterTest, NewNameInAnExistingFolderIsTaken)
{
    // A name that does not exist yet is still returned when its folder exists.
    EXPECT_EQ(choose("MISSILE"), (folder / "MISSILE").string());
}

TEST_F(FileRequesterTest, CancelGivesNothing)
{
    EXPECT_EQ(choose(nullptr), "");
}

TEST_F(FileRequesterTest, NameInAFolderThatDoesNotExistIsRefused)
{
    bool warned = false;
    bool stillOpen = false;
    // The warning raised by accept() is handled by a second handler, registered inside the first
    // before accept(); the requester has to still be visible after the refusal, and is then
    // cancelled so that the call returns "".
    onModalDialog([&](QWidget& dialog) {
        auto& requester = static_cast<QFileDialog&>(dialog);
        type(requester, (folder / "no-such-folder" / "GAME").string());
        onModalDialog([&warned](QWidget& warning) {
            warned = qobject_cast<QMessageBox*>(&warning) != nullptr;
            static_cast<QDialog&>(warning).reject();
        });
        static_cast<QDialog&>(requester).accept();
        stillOpen = requester.isVisible();
        requester.reject();
    });
    EXPECT_EQ(toolkit::openFileRequester("title", startFolder, "Chip8 ROM"), "");
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stillOpen);
}

// Q_OBJECT needs the moc output, which is included at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(QtToolkitTest, WebAddressGoesToTheSystemsHandlerForItsScheme)
{
    UrlCatcher catcher;
    // For this scheme Qt calls the slot named "open" on the catcher instead of the system handler;
    // it is unset right after the call so that later tests are not affected.
    QDesktopServices::setUrlHandler(QStringLiteral("lumvexor-test"), &catcher, "open");
    toolkit::openWebAddress("lumvexor-test://example.org/downloads/emulation/chip-8-emulator");
    QDesktopServices::unsetUrlHandler(QStringLiteral("lumvexor-test"));

    EXPECT_EQ(catcher.opened,
              QList<QUrl>{QUrl(QStringLiteral("lumvexor-test://example.org/downloads/emulation/chip-8-emulator"))});
}

TEST(QtToolkitSystem, CurrentDirectoryEndsInTheSeparator)
{
    const std::filesystem::path before = std::filesystem::current_path();
    const lumvexor::test::ScratchFolder folder("lumvexor-cwd");
    std::filesystem::current_path(folder.path());
    const std::string shown = toolkit::currentDirectory();
    // The old directory is restored before the check and before the scratch folder is removed.
    std::filesystem::current_path(before);

    EXPECT_EQ(shown, folder.path().string() + "/");
}

TEST(QtToolkitSystem, RandomBytesCoverEveryValueFrom0To255)
{
    std::array<int, 256> seen{};
    // 20000 draws over 256 values give about 78 of each.
    for (int draw = 0; draw < 20000; ++draw) {
        const int byte = toolkit::randomByte();
        ASSERT_GE(byte, 0);
        ASSERT_LE(byte, 255);
        ++seen[static_cast<std::size_t>(byte)];
    }
    // About 78 of each; a value that never came (odds below 1 in 10^30) means a
    // narrower range.
    for (int value = 0; value < 256; ++value) {
        EXPECT_GT(seen[static_cast<std::size_t>(value)], 0) << value;
    }
}

TEST(QtToolkitSystem, ClockCountsMillisecondsForward)
{
    const std::int64_t start = toolkit::milliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Only a lower bound is checked, because sleep_for can take longer than asked.
    EXPECT_GE(toolkit::milliseconds() - start, 20);
}

} // namespace

#include "dialogs_test.moc"
