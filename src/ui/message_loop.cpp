// The message loop: GetMessageW until WM_QUIT, without IsDialogMessage.
#include "ui/message_loop.h"

void runMessageLoop(void (*onMessage)(const MSG& message)) {
    MSG message;
    for (;;) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == 0) return;
        if (result == -1) continue;
        if (onMessage) onMessage(message);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
