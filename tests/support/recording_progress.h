// A progress display for tests that run install steps directly: records what the steps ask of
// it, and can look at the disk at the moment the display is hidden.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/progress_provider.h"

namespace testing_support {

class RecordingProgress : public ProgressProvider {
public:
    void advance(int n) override { position += n; }
    // Like the progress window, only the first range counts; every request is kept.
    void setRange(int min, int max) override {
        requestedRanges.push_back(max - min);
        if (!rangeSet) {
            rangeSet = true;
            rangeMin = min;
            rangeMax = max;
        }
    }
    void show() override {
        ++shows;
        visible = true;
    }
    void hide() override {
        ++hides;
        visible = false;
        if (onHide) onHide();
    }
    void setInstallationPath(const std::wstring&, const std::wstring&) override {}
    void setTitle(const std::wstring&) override {}
    void setTexts(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) override {}

    bool rangeSet = false;
    int rangeMin = 0;
    int rangeMax = 0;
    std::vector<int> requestedRanges;
    int position = 0;
    int shows = 0;
    int hides = 0;
    bool visible = false;
    std::function<void()> onHide;
};

}  // namespace testing_support
