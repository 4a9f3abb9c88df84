#include "ui/MprisAdaptors.h"

#include "text/StringTable.h"
#include "ui/CommandIds.h"
#include "ui/MprisService.h"
#include "ui/QtText.h"

namespace sonavel {

CMprisRootAdaptor::CMprisRootAdaptor(CMprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service)
{
}

QString CMprisRootAdaptor::Identity() const
{
    return ToQString(LoadString(strings::kWindowClassName));
}

QString CMprisRootAdaptor::DesktopEntry() const
{
    return QStringLiteral("com.kestrane.Sonavel");
}

QStringList CMprisRootAdaptor::SupportedMimeTypes() const
{
    return CMprisService::SupportedMimeTypes();
}

void CMprisRootAdaptor::Raise()
{
    service_.Raise();
}

void CMprisRootAdaptor::Quit()
{
    service_.Quit();
}

CMprisPlayerAdaptor::CMprisPlayerAdaptor(CMprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service)
{
    connect(&service, &CMprisService::Seeked, this, &CMprisPlayerAdaptor::Seeked);
}

QString CMprisPlayerAdaptor::PlaybackStatus() const
{
    return service_.PlaybackStatus();
}

QVariantMap CMprisPlayerAdaptor::Metadata() const
{
    return service_.Metadata();
}

double CMprisPlayerAdaptor::Volume() const
{
    return service_.Volume();
}

void CMprisPlayerAdaptor::SetVolume(double volume)
{
    service_.SetVolume(volume);
}

QString CMprisPlayerAdaptor::LoopStatus() const
{
    return service_.LoopStatus();
}

void CMprisPlayerAdaptor::SetLoopStatus(const QString& status)
{
    service_.SetLoopStatus(status);
}

bool CMprisPlayerAdaptor::Shuffle() const
{
    return service_.Shuffle();
}

void CMprisPlayerAdaptor::SetShuffle(bool on)
{
    service_.SetShuffle(on);
}

qlonglong CMprisPlayerAdaptor::Position() const
{
    return service_.PositionMicroseconds();
}

bool CMprisPlayerAdaptor::CanGoNext() const
{
    return service_.CanPlay();
}

bool CMprisPlayerAdaptor::CanPlay() const
{
    return service_.CanPlay();
}

bool CMprisPlayerAdaptor::CanPause() const
{
    return service_.CanPause();
}

bool CMprisPlayerAdaptor::CanSeek() const
{
    return service_.CanSeek();
}

void CMprisPlayerAdaptor::Play()
{
    service_.Play();
}

void CMprisPlayerAdaptor::Pause()
{
    service_.Pause();
}

void CMprisPlayerAdaptor::PlayPause()
{
    service_.PlayPause();
}

void CMprisPlayerAdaptor::Stop()
{
    service_.Command(command::kStop);
}

void CMprisPlayerAdaptor::Next()
{
    service_.Command(command::kNext);
}

void CMprisPlayerAdaptor::Previous()
{
    service_.Command(command::kPrevious);
}

void CMprisPlayerAdaptor::Seek(qlonglong offset)
{
    service_.SeekBy(offset);
}

void CMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    service_.SetPosition(trackId.path(), position);
}

void CMprisPlayerAdaptor::OpenUri(const QString& uri)
{
    service_.OpenUri(uri);
}

} // namespace sonavel
