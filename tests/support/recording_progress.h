// A progress display for tests that run install steps directly: records what the steps ask of
// it, and can look at the disk at the moment the display is hidden.
#pragma once

#include <functional>
#include <stdexcept>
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

// Ends a wait for a lock that would not end: every failed attempt shows the progress, and the
// show after the most that the test allows throws, which unwinds the waiting thread.
class BoundedProgress : public RecordingProgress {
public:
    explicit BoundedProgress(int mostShows) : mostShows_(mostShows) {}
    void show() override {
        RecordingProgress::show();
        if (shows > mostShows_) throw std::runtime_error("shown more often than a wait that ends shows it");
    }

private:
    int mostShows_;
};

}  // namespace testing_support
