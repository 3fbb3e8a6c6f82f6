// The licence window: "Agree" is enabled only while the accept radio button is selected.
#include "ui/license_agreement.h"

#include "core/unique_handles.h"
#include "ui/center_window.h"
#include "ui/control_ids.h"
#include "ui/failure_box.h"
#include "ui/fonts.h"
#include "ui/message_loop.h"
#include "ui/text_lines.h"
#include "ui/top_level_window.h"

constinit LicenseAgreement licenseAgreement;

namespace {

constexpr ControlLayout background{L"static", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_LEFT, 0, 0, 800, 640,
                                   controlid::noId};
constexpr ControlLayout textArea{L"edit",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE,
                                 10,
                                 10,
                                 760,
                                 500,
                                 controlid::onWhiteId};
constexpr ControlLayout acceptRadio{L"BUTTON", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 15, 510, 785,
                                    40, controlid::acceptRadioId};
constexpr ControlLayout declineRadio{L"BUTTON", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 15, 540, 360, 40,
                                     controlid::declineRadioId};
constexpr ControlLayout exitButton{L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 680, 570, 90, 25,
                                   controlid::leaveButtonId};
constexpr ControlLayout agree{L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 580, 570, 90, 25,
                              controlid::agreeButtonId};

constexpr wchar_t acceptText[] =
    L"I accept the terms of the license agreement and understand and acknowledge that with this acceptance all "
    L"other terms are rejected";
constexpr wchar_t declineText[] = L"I do not accept the terms of the license agreement";

}  // namespace

bool LicenseAgreement::show(HINSTANCE instance, const std::wstring& licenceFile) {
    if (!enabled) return true;

    // Not tested: without it the background fails, which is reported.
    HWND window =
        createTopLevelWindow(instance, L"License Agreement", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 800, 640);
    // A window whose build fails would stay, hidden, until the process ends.
    tamrix::ScopeExit destroyUnbuilt([window] { destroyUnshownWindow(window); });
    if (!createControl(window, instance, background)) {
        showFailureBox(L"Failed Create background Window", failedWindowCaption);
        return false;
    }
    HWND text = createControlWithFont(window, instance, textArea, bodyFont());
    if (!text) {
        showFailureBox(L"Failed Create textarea Window", failedWindowCaption);
        return false;
    }
    SetWindowTextW(text, readTextLines(licenceFile).text.c_str());

    createControlWithFont(window, instance, acceptRadio, bodyFont(), acceptText);
    HWND decline = createControlWithFont(window, instance, declineRadio, bodyFont(), declineText);
    SendMessageW(decline, BM_SETCHECK, BST_CHECKED, 0);
    if (!createControlWithFont(window, instance, exitButton, bodyFont(), L"Exit"))
        showFailureBox(L"Failed Creating button", failedControlCaption);
    agreeButton = createControlWithFont(window, instance, agree, bodyFont(), L"Agree");
    if (!agreeButton) showFailureBox(L"Failed Creating button", failedControlCaption);
    EnableWindow(agreeButton, FALSE);

    // Shown, the window is destroyed by its own procedure.
    destroyUnbuilt.dismiss();
    centerWindow(window);
    UpdateWindow(window);
    ShowWindow(window, SW_SHOW);
    runMessageLoop();
    return true;
}
