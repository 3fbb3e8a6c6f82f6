// The progress window: built hidden by the driver, driven from the worker thread.
#include "ui/progress_window.h"

#include <commctrl.h>

#include <algorithm>

#include "core/instance_handle.h"
#include "ui/center_window.h"
#include "ui/control_ids.h"
#include "ui/failure_box.h"
#include "ui/fonts.h"
#include "ui/top_level_window.h"

namespace {

constexpr DWORD staticStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr ControlLayout headerBand{L"static", staticStyle | SS_GRAYFRAME, -1, -1, 421, 50, controlid::onWhiteId};
constexpr ControlLayout heading{L"static", staticStyle | SS_SIMPLE, 10, 15, 420, 60, controlid::onWhiteId};
constexpr ControlLayout body{L"static", staticStyle | SS_LEFT, 0, 50, 420, 140, controlid::noId};
constexpr ControlLayout statusLine{L"static", staticStyle | SS_SIMPLE, 22, 60, 385, 60, controlid::noId};
constexpr ControlLayout detailLine{L"static", staticStyle | SS_SIMPLE, 22, 80, 385, 60, controlid::noId};
constexpr ControlLayout progressBar{PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 22, 110, 357, 17,
                                    controlid::noId};

constexpr std::size_t shownPathLength = 42;

}  // namespace

std::wstring shortenedInstallationPath(const std::wstring& folder, const std::wstring& version) {
    // A folder of exactly 42 characters is shown whole, without the version. A longer one with
    // version "1.2.3" gets a tail of 9 characters, so its first 33 are kept and the result has 42.
    if (folder.size() <= shownPathLength) return folder;
    const std::wstring tail = L"...\\" + version;
    // Unsigned on purpose: a tail longer than the limit wraps and keeps the whole folder.
    const std::size_t keep = shownPathLength - tail.size();
    return folder.substr(0, std::min(folder.size(), keep)) + tail;
}

ProgressWindow::ProgressWindow(const std::wstring& name) {
    position = 0;
    window = createTopLevelWindow(instanceHandle, L"Initializing Application", WS_CAPTION | WS_THICKFRAME, 420, 180);
    createControl(window, instanceHandle, headerBand);
    titleLabel = createControlWithFont(window, instanceHandle, heading, headingFont());
    setTitle(name);
    // This test covers the window too, as a child cannot be made without its parent. After a
    // failure the remaining handles stay null.
    if (!createControl(window, instanceHandle, body)) {
        showFailureBox(L"Failed Creating base Window", failedWindowCaption);
        return;
    }
    statusLabel =
        createControlWithFont(window, instanceHandle, statusLine, bodyFont(), L"Unpacking runtime components.");
    detailLabel = createControlWithFont(window, instanceHandle, detailLine, bodyFont());
    bar = createControl(window, instanceHandle, progressBar, nullptr);
    centerWindow(window);
    UpdateWindow(window);
}

void ProgressWindow::advance(int n) {
    // n is a step, not a position: after setRange(0, 100), steps of 30 and 20 send 30 and then 50.
    position += n;
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void ProgressWindow::setRange(int min, int max) {
    // The first range of a run covers the steps that follow it as well.
    if (rangeSet) return;
    position = min;
    rangeSet = true;
    // Both limits travel in one LPARAM, 16 bits each, so they must lie within 0 to 65535.
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(min, max));
}

void ProgressWindow::show() {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

void ProgressWindow::hide() {
    ShowWindow(window, SW_HIDE);
}

void ProgressWindow::setInstallationPath(const std::wstring& folder, const std::wstring& version) {
    SetWindowTextW(detailLabel, (L"Installation path: " + shortenedInstallationPath(folder, version)).c_str());
}

void ProgressWindow::setTitle(const std::wstring& name) {
    SetWindowTextW(titleLabel, (L"Starting " + name).c_str());
}

void ProgressWindow::setTexts(const std::wstring& caption, const std::wstring& name, const std::wstring& status,
                              const std::wstring& detail) {
    SetWindowTextW(window, caption.c_str());
    setTitle(name);
    SetWindowTextW(statusLabel, status.c_str());
    // Shown as given; only setInstallationPath shortens, and both write to the same line.
    SetWindowTextW(detailLabel, detail.c_str());
}
