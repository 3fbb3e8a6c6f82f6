// The licence acceptance, through the reader of a plain embedded "version.info": recorded only
// once the licence window was shown and agreed to.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "core/instance_handle.h"
#include "core/text_conversion.h"
#include "runtime/info_payload.h"
#include "runtime/records/folder_lock.h"
#include "runtime/records/remembered_choices.h"
#include "support/creation_failure.h"
#include "support/file_io.h"
#include "support/message_box_watcher.h"
#include "support/runtime_test_env.h"
#include "support/window_driver.h"
#include "ui/ask_path_dialog.h"
#include "ui/control_ids.h"
#include "ui/license_agreement.h"
#include "ui/window_class.h"

namespace {

// The reader on a plain embedded "version.info" with nothing to install, the real licence
// window and a runtime parent that needs no question.
class LicenceAcceptance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        instanceHandle = GetModuleHandleW(nullptr);
        registerWindowClass();
    }

    LicenceAcceptance() {
        run.env.prefsDir = run.temp / L"prefs";
        const std::wstring parent = run.temp / L"runtimes";
        testing_support::makeFolders(parent);
        testing_support::writeBytes(infoPath, "7.3.0.1-licence\nLicenceTests\n\nApp\nmodel.zqm\n\n\n\n\n\n\n" +
                                                  toUtf8(parent) + "\n0\n0\n");
        testing_support::writeBytes(licencePath, "Terms\n");
        licenseAgreement.enabled = true;
    }

    void readInfo() {
        parseInfoPayload(run.env, infoPath, licencePath, false, licenseAgreement, askPathDialog, false, L"");
        releaseLockFile(run.env.runtimeRoot);
    }
    bool accepted() const { return isAgreementAccepted(run.env.prefsDir + L"\\runtime", L"7.3.0.1-licence"); }

    testing_support::RuntimeTestEnv run;
    std::wstring infoPath = run.temp / L"version.info";
    std::wstring licencePath = run.temp / L"license_runtime_en_US.txt";
};

TEST_F(LicenceAcceptance, ALicenceWindowThatCannotBeShownIsNotRecordedAndAskedAgain) {
    {
        testing_support::MessageBoxWatcher boxes;
        const CreationFailure background(2);
        readInfo();
        ASSERT_TRUE(boxes.waitForBoxes(1));
        EXPECT_EQ(boxes.boxes()[0].text, L"Failed Create background Window");
    }
    EXPECT_FALSE(accepted()) << "recorded although never shown";

    // The next run shows the licence; accepting and agreeing records it.
    const DWORD mainThread = GetCurrentThreadId();
    std::thread person([mainThread] {
        HWND window = testing_support::waitForWindow(mainThread, L"License Agreement");
        if (!window) return;
        testing_support::clickButton(GetDlgItem(window, controlid::acceptRadioId));
        HWND agree = GetDlgItem(window, controlid::agreeButtonId);
        testing_support::waitUntil([agree] { return IsWindowEnabled(agree) != FALSE; });
        testing_support::clickButton(agree);
    });
    readInfo();
    person.join();
    EXPECT_TRUE(accepted());
}

}  // namespace
