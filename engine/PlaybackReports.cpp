/*
 * Each report reaches its target under a shared lock, so several threads can report at once. Close
 * takes the lock exclusively, so it waits until every report under way has left, then nulls all
 * four targets so later reports pass nowhere.
 */
#include "engine/PlaybackReports.h"

#include <mutex>

namespace sonavel {

void PlaybackReports::SetCallback(ITkCallback* callback)
{
    std::unique_lock lock(mutex_);
    callback_ = callback;
}

void PlaybackReports::Close()
{
    std::unique_lock lock(mutex_);
    events_ = nullptr;
    errors_ = nullptr;
    alerts_ = nullptr;
    callback_ = nullptr;
}

void PlaybackReports::OnPlayerEvent(int32_t event, std::unique_ptr<PlayStartInfo> startInfo, int32_t value)
{
    std::shared_lock lock(mutex_);
    // With no sink, the start info is freed on return.
    if (events_ != nullptr) {
        events_->OnPlayerEvent(event, std::move(startInfo), value);
    }
}

void PlaybackReports::ReportError(const char16_t* text)
{
    std::shared_lock lock(mutex_);
    if (errors_ != nullptr) {
        errors_->ReportError(text);
    }
}

void PlaybackReports::ShowAlert(const std::u16string& text)
{
    std::shared_lock lock(mutex_);
    if (alerts_ != nullptr) {
        alerts_->ShowAlert(text);
    }
}

} // namespace sonavel
