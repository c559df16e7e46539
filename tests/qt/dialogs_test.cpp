// Dialogs and the web address.
#include <QAbstractButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "qt_test_support.h"
#include "core/machine_services.h"
#include "shell/desktop_services.h"
#include "tests/qt/qt_inspect.h"
#include "tests/support/scratch_folder.h"

namespace {

using qt_test::onModalDialog;
using qt_test::QtToolkitTest;
namespace inspect = toolkit::qt_inspect;

TEST_F(QtToolkitTest, MessageBoxShowsCaptionAndTextWithOneOkButtonUntilDismissed)
{
    bool shown = false;
    // The callback is queued before showMessageBox, which does not return until the box closes.
    // The callback runs from inside the box's event loop.
    onModalDialog([&shown](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        shown = true;
        EXPECT_EQ(box->windowTitle().toStdString(), "Lumvexor – Größe");
        EXPECT_EQ(box->text().toStdString(), "<b>No game</b> was loaded!");
        // The text contains HTML tags, so plain text format means the tags show literally instead
        // of making the words bold.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->parentWidget(), inspect::mainWindow());
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(box->standardButton(buttons.front()), QMessageBox::Ok);
        // Clicking the only button closes the box. Without this click, showMessageBox would never
        // return and the test would hang.
        buttons.front()->click();
    });
    toolkit::showMessageBox("Lumvexor – Größe", "<b>No game</b> was loaded!");
    // If no box was shown, the callback adds a failure and returns early, so the flag stays false.
    EXPECT_TRUE(shown);
}

class FileRequesterTest : public QtToolkitTest {
protected:
    void SetUp() override
    {
        QtToolkitTest::SetUp();
        folder = games.path();
        std::ofstream(folder / "PONG") << "rom";
        // The start folder is passed with a trailing slash, but choose expects the dialog to
        // report the folder without it.
        startFolder = folder.string() + "/";
        // This value is saved so that TearDown can check that the requester left the process's
        // current directory unchanged.
        workingFolder = QDir::currentPath();
    }
    void TearDown() override
    {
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
            // A null name stands for Cancel: reject makes openFileRequester return an empty
            // string.
            if (typed == nullptr) {
                requester->reject();
                return;
            }
            type(*requester, typed);
            // accept is virtual, so QFileDialog's own override still runs through the cast. It
            // checks the typed name the way pressing Open would.
            static_cast<QDialog*>(requester)->accept();
        });
        return toolkit::openFileRequester("Lumvexor, please select a rom to emulate...", startFolder, "Chip8 ROM");
    }

    static void type(QFileDialog& requester, const std::string& name)
    {
        // The name field is found by its object name in Qt's widget-based dialog. If it is absent,
        // the assertion leaves type without typing anything.
        auto* edit = requester.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(name));
    }

    const lumvexor::test::ScratchFolder games{"lumvexor-games"};
    std::filesystem::path folder;
    std::string startFolder;
    QString workingFolder;
};

TEST_F(FileRequesterTest, ChosenFileComesBackAsItsAbsolutePath)
{
    EXPECT_EQ(choose("PONG"), (folder / "PONG").string());
}

// A file that does not exist yet is still returned as long as its folder exists, so the requester
// does not require an existing file.
TEST_F(FileRequesterTest, NewNameInAnExistingFolderIsTaken)
{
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
    onModalDialog([&](QWidget& dialog) {
        auto& requester = static_cast<QFileDialog&>(dialog);
        type(requester, (folder / "no-such-folder" / "GAME").string());
        // The handler for the warning is queued before accept. accept finds the folder missing and
        // opens the warning in a nested modal loop, where this timer fires and dismisses it.
        onModalDialog([&warned](QWidget& warning) {
            warned = qobject_cast<QMessageBox*>(&warning) != nullptr;
            static_cast<QDialog&>(warning).reject();
        });
        static_cast<QDialog&>(requester).accept();
        // This is read after the warning closes. The requester must still be open because accept
        // refused the name; reject then closes it.
        stillOpen = requester.isVisible();
        requester.reject();
    });
    EXPECT_EQ(toolkit::openFileRequester("title", startFolder, "Chip8 ROM"), "");
    EXPECT_TRUE(warned);
    EXPECT_TRUE(stillOpen);
}

// Q_OBJECT lets QDesktopServices call the slot by the name passed to setUrlHandler; the moc output
// is included at the end of the file.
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
    // A private scheme routes the address to catcher, so no system handler runs.
    QDesktopServices::setUrlHandler(QStringLiteral("lumvexor-test"), &catcher, "open");
    toolkit::openWebAddress("lumvexor-test://example.org/downloads/emulation/chip-8-emulator");
    // The handler is removed at once, so it does not outlive catcher, which is destroyed when the
    // test ends.
    QDesktopServices::unsetUrlHandler(QStringLiteral("lumvexor-test"));

    // The test expects exactly one call with the address unchanged, so openWebAddress neither
    // repeats nor rewrites it.
    EXPECT_EQ(catcher.opened,
              QList<QUrl>{QUrl(QStringLiteral("lumvexor-test://example.org/downloads/emulation/chip-8-emulator"))});
}

} // namespace

#include "dialogs_test.moc"
