// A thread-local CBT hook that refuses one window creation.
#include "support/creation_failure.h"

#include <cwchar>
#include <initializer_list>

namespace {

int remaining = 0;
CreationFailure::Of countedKind = CreationFailure::Of::windowsAndControls;
HHOOK activeHook = nullptr;

// The predefined dialog class, which arrives as its atom.
constexpr ULONG_PTR dialogClassAtom = 0x8002;

bool isCountedClass(const wchar_t* name) {
    if (countedKind == CreationFailure::Of::dialogs)
        return IS_INTRESOURCE(name) && reinterpret_cast<ULONG_PTR>(name) == dialogClassAtom;
    if (IS_INTRESOURCE(name)) return false;
    // The common controls 6 classes arrive with their version in front: "6.0...!Static".
    if (const wchar_t* bang = wcsrchr(name, L'!')) name = bang + 1;
    for (const wchar_t* counted : {L"TAMRIX", L"static", L"edit", L"button", L"msctls_progress32"})
        if (CompareStringOrdinal(name, -1, counted, -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

LRESULT CALLBACK refuseCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && remaining > 0) {
        const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        if (isCountedClass(create->lpcs->lpszClass) && --remaining == 0) return 1;
    }
    return CallNextHookEx(activeHook, code, wParam, lParam);
}

}  // namespace

CreationFailure::CreationFailure(int nth, Of counted) {
    remaining = nth;
    countedKind = counted;
    hook_.reset(SetWindowsHookExW(WH_CBT, refuseCreation, nullptr, GetCurrentThreadId()));
    activeHook = hook_.get();
}

CreationFailure::~CreationFailure() {
    // Unhooked before the hook procedure loses its hook and count.
    hook_.reset();
    activeHook = nullptr;
    remaining = 0;
    countedKind = Of::windowsAndControls;
}
