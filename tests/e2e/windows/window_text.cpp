// The text of a message box, as Windows holds it: a small Windows program that the
// Windows tests run under Wine beside the emulator, as Wine's message boxes copy
// nothing to the clipboard.
//   lumvexor-window-text CAPTION
// prints the text of the message box titled CAPTION in UTF-8, or ends with status 1
// where there is none.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A message box's text is the dialog item 0xFFFF, as in every Windows message box.
constexpr int MessageTextItem = 0xFFFF;

std::string utf8(const std::wstring& wide)
{
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: lumvexor-window-text CAPTION\n", stderr);
        return 2;
    }
    // Dialogs, message boxes among them, are of the class #32770.
    const HWND box = FindWindowW(L"#32770", argv[1]);
    if (box == nullptr) {
        return 1;
    }
    std::wstring text(4096, L'\0');
    text.resize(GetDlgItemTextW(box, MessageTextItem, text.data(), static_cast<int>(text.size())));
    const std::string line = utf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}
