#pragma once

#include "text/AppErrorManager.h"
#include "engine/PlayerEvent.h"
#include "engine/TkCallback.h"
#include "engine/PlaybackAlerts.h"

#include <shared_mutex>

namespace sonavel {

// The one door through which the playback side reports to the front end: events, error texts,
// alerts and the view's callback. A playback thread left running at shutdown (stuck in a driver
// that does not return) must not reach a front end that is gone: once the door is closed nothing
// passes, and Close returns only when no report is under way.
class PlaybackReports final : public IPlayerEventSink, public IAppErrorManager, public IPlaybackAlerts {
public:
    PlaybackReports(IPlayerEventSink* events, IAppErrorManager* errors, IPlaybackAlerts* alerts)
        : events_(events), errors_(errors), alerts_(alerts)
    {
    }

    void SetCallback(ITkCallback* callback);
    void Close();

    void OnPlayerEvent(int32_t event, std::unique_ptr<PlayStartInfo> startInfo, int32_t value) override;
    void ReportError(const char16_t* text) override;
    void ShowAlert(const std::u16string& text) override;
    // Runs `report` with the view's callback when there is one.
    template <typename Report>
    void ToView(Report report)
    {
        std::shared_lock lock(mutex_);
        if (callback_ != nullptr) {
            report(*callback_);
        }
    }

private:
    std::shared_mutex mutex_;
    IPlayerEventSink* events_;
    IAppErrorManager* errors_;
    IPlaybackAlerts* alerts_;
    ITkCallback* callback_ = nullptr;
};

} // namespace sonavel
