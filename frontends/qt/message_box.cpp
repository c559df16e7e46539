// The message box, Qt's own, not the desktop's, so it looks and behaves the same
// everywhere.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QShortcut>
#include <cstdio>

#include "core/machine_services.h"
#include "frontends/qt/qt_services.h"

namespace toolkit {

void showMessageBox(std::string_view caption, std::string_view text)
{
    if (QCoreApplication::instance() == nullptr) {
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, qt::toQString(caption), qt::toQString(text), QMessageBox::Ok,
                    qt::mainWindow());
    box.setTextFormat(Qt::PlainText); // a program's text is never markup
    // Ctrl+C copies the message, on every platform, so that it can be quoted.
    const QShortcut copy(QKeySequence::Copy, &box);
    QObject::connect(&copy, &QShortcut::activated, &box,
                     [&box] { QGuiApplication::clipboard()->setText(box.text()); });
    box.exec();
}

} // namespace toolkit
