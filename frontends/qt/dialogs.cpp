// The file requester and the web address. The requester is Qt's own, not the
// desktop's, so it looks and behaves the same everywhere.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QUrl>

#include "frontends/qt/qt_services.h"
#include "shell/desktop_services.h"

namespace {

// A name that does not exist yet is taken, but only in a folder that does.
class OpenRequester final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty()) {
            const QFileInfo file(chosen.first());
            if (!file.exists() && !file.absoluteDir().exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("%1\nThe folder does not exist. Please check the name.")
                                         .arg(QDir::toNativeSeparators(file.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

namespace toolkit {

std::string openFileRequester(std::string_view title, std::string_view startFolder, std::string_view filterName)
{
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    // "(*)" matches every name, also one without a dot.
    OpenRequester requester(qt::mainWindow(), qt::toQString(title), qt::toQString(startFolder),
                            qt::toQString(filterName) + QStringLiteral(" (*)"));
    requester.setOption(QFileDialog::DontUseNativeDialog);
    requester.setAcceptMode(QFileDialog::AcceptOpen);
    requester.setFileMode(QFileDialog::AnyFile);
    if (requester.exec() != QDialog::Accepted || requester.selectedFiles().isEmpty()) {
        return {};
    }
    return qt::toUtf8(QDir::toNativeSeparators(QFileInfo(requester.selectedFiles().first()).absoluteFilePath()));
}

void openWebAddress(std::string_view address)
{
    // The desktop's handler runs on its own: there is no process to wait for, and a
    // failure is not reported.
    if (QCoreApplication::instance() != nullptr) {
        QDesktopServices::openUrl(QUrl(qt::toQString(address)));
    }
}

} // namespace toolkit
