// Registration of the launcher's window class and the procedure that all its windows share.
#include "ui/window_class.h"

#include <cstdlib>

#include "core/constants.h"
#include "core/folder_checks.h"
#include "core/instance_handle.h"
#include "ui/ask_path_dialog.h"
#include "ui/control_ids.h"
#include "ui/license_agreement.h"

HBRUSH staticBrush = nullptr;

namespace {

constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF lightGrey = RGB(240, 240, 240);

// Leaving a question ends the launcher at once: exit handlers run, the driver's clean-up does not.
[[noreturn]] void endProcessByUser(HWND window) {
    DestroyWindow(window);
    std::exit(tamrix::exitcode::success);
}

void acceptFolderIfValid(HWND window) {
    EnableWindow(window, FALSE);
    const std::wstring text = askPathDialog.getEditText();
    if (validateDestinationFolder(text, true) != 0) {
        EnableWindow(window, TRUE);
        SetActiveWindow(window);
        return;
    }
    askPathDialog.path = text;
    DestroyWindow(window);
}

void onCommand(HWND window, int id) {
    switch (id) {
    case controlid::okButtonId:
        acceptFolderIfValid(window);
        break;
    case controlid::leaveButtonId:
        endProcessByUser(window);
    case controlid::browseButtonId:
        EnableWindow(window, FALSE);
        askPathDialog.browseFolder();
        EnableWindow(window, TRUE);
        break;
    case controlid::acceptRadioId:
        EnableWindow(licenseAgreement.agreeButton, TRUE);
        break;
    case controlid::declineRadioId:
        EnableWindow(licenseAgreement.agreeButton, FALSE);
        break;
    case controlid::agreeButtonId:
        DestroyWindow(window);
        break;
    default:
        break;
    }
}

LRESULT onCtlColorStatic(HDC dc, HWND control) {
    SetTextColor(dc, black);
    SetBkColor(dc, GetDlgCtrlID(control) == controlid::onWhiteId ? white : lightGrey);
    if (!staticBrush) staticBrush = CreateSolidBrush(lightGrey);
    return reinterpret_cast<LRESULT>(staticBrush);
}

}  // namespace

void registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instanceHandle;
    windowClass.hIcon = LoadIconW(instanceHandle, MAKEINTRESOURCEW(launcherIconId));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    // There is no menu resource 129, so no window gets a menu bar.
    windowClass.lpszMenuName = MAKEINTRESOURCEW(launcherIconId);
    windowClass.lpszClassName = windowClassName;
    windowClass.hIconSm = LoadIconW(instanceHandle, MAKEINTRESOURCEW(launcherIconId));
    if (RegisterClassExW(&windowClass) == 0) std::exit(tamrix::exitcode::windowClassFailed);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        // Ends the loop that shows the window: a question's own loop, or the driver's.
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // Alt+F4 still closes a window without a close box. That one, the progress window, is
        // left only by the driver once the worker is done: ended here, a run would report
        // success in the middle of its install.
        if ((GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU) == 0) return 0;
        endProcessByUser(window);
    case WM_COMMAND:
        onCommand(window, LOWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return onCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
