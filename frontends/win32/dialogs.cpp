// The file requester and the web address: the system's own.
#include <windows.h>
// The headers below build on windows.h.
#include <commdlg.h>
#include <shellapi.h>

#include <vector>

#include "frontends/win32/win32_services.h"
#include "shell/desktop_services.h"

namespace toolkit {

std::string openFileRequester(std::string_view title, std::string_view startFolder, std::string_view filterName)
{
    const std::wstring wideTitle = win32::toWide(title);
    const std::wstring folder = win32::toWide(startFolder);
    // One entry, its name and its pattern, each ending in a null, and a null after the
    // last: "*.*" shows every file, also names without a dot.
    std::wstring filter = win32::toWide(filterName);
    filter.append(1, L'\0').append(L"*.*").append(2, L'\0');
    // Room for the longest path the system takes.
    std::vector<wchar_t> chosen(32768, L'\0');

    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = win32::mainWindow();
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = chosen.data();
    request.nMaxFile = static_cast<DWORD>(chosen.size());
    request.lpstrInitialDir = folder.c_str();
    request.lpstrTitle = wideTitle.c_str();
    // A typed name that does not exist is taken, but only in a folder that does; the
    // current directory stays where it is, so every Open starts from the same folder.
    request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&request)) {
        return {};
    }
    return win32::toUtf8(chosen.data());
}

void openWebAddress(std::string_view address)
{
    const std::wstring wide = win32::toWide(address);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.hwnd = win32::mainWindow();
    execute.lpVerb = L"open";
    execute.lpFile = wide.c_str();
    execute.nShow = SW_SHOWNORMAL;
    // A failure is not reported. Where the system started a process for the page, the
    // command waits until it has ended; a browser that was running already takes the
    // page, and there is none to wait for.
    if (ShellExecuteExW(&execute) && execute.hProcess != nullptr) {
        WaitForSingleObject(execute.hProcess, INFINITE);
        CloseHandle(execute.hProcess);
    }
}

} // namespace toolkit
