#include "ui/MprisService.h"

#include "config/AppConfigData.h"
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/TkCallback.h"
#include "drivers/alsa/AlsaMixer.h"
#include "engine/ThrAudioPlay.h"
#include "sources/MusicTypes.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/MainMenu.h"
#include "ui/MprisAdaptors.h"
#include "ui/QELDSDPlayerView.h"
#include "ui/QtText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <algorithm>

namespace sonavel {
namespace {

const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.KestraneSonavel");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
constexpr qint64 kMicrosecondsPerSecond = 1000000;

struct LoopOrder {
    QLatin1StringView status;
    int command;
};
constexpr LoopOrder kLoopOrders[] = {{QLatin1StringView("None"), command::kOrderDefault},
                                     {QLatin1StringView("Track"), command::kOrderRepeatTitle},
                                     {QLatin1StringView("Playlist"), command::kOrderRepeatPlaylist}};

// The chosen device's own volume control, looked up at each use so that it follows the device
// chosen and the cards present; null where the device has none.
std::unique_ptr<AlsaMixer> OpenDeviceMixer()
{
    const PlayerCore& core = Core();
    if (!core.ready || core.config == nullptr) {
        return nullptr;
    }
    const auto device = CoreAlsaDeviceOf(core.config->device.value);
    return device ? AlsaMixer::Open(*device) : nullptr;
}

} // namespace

CMprisService::CMprisService(CMainFrame& frame) : frame_(frame), view_(frame.View())
{
    new CMprisRootAdaptor(*this);
    new CMprisPlayerAdaptor(*this);
    connect(&view_, &CQELDSDPlayerView::statusShown, this, &CMprisService::OnStatusShown);
    connect(&view_, &CQELDSDPlayerView::timeShown, this, &CMprisService::OnTimeShown);
    connect(&view_, &CQELDSDPlayerView::playlistShown, this, &CMprisService::ReportChanges);
    connect(&view_, &CQELDSDPlayerView::orderShown, this, &CMprisService::ReportChanges);
    reported_ = PlayerProperties();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.registerObject(kObjectPath, this)) {
        return;
    }
    // A second player of this user on the same bus (another session's) takes an instance name.
    serviceName_ = kServiceName;
    if (!bus.registerService(serviceName_)) {
        serviceName_ = kServiceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(serviceName_)) {
            bus.unregisterObject(kObjectPath);
            return;
        }
    }
    registered_ = true;
}

CMprisService::~CMprisService()
{
    if (registered_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(serviceName_);
        bus.unregisterObject(kObjectPath);
    }
}

void CMprisService::Raise()
{
    QMetaObject::invokeMethod(
        &frame_, [this] { frame_.OnCommandLine(QString()); }, Qt::QueuedConnection);
}

void CMprisService::Quit()
{
    Command(command::kExit);
}

void CMprisService::Play()
{
    if (view_.IsPaused()) {
        Command(command::kPause);
    } else if (!view_.IsPlaying()) {
        Command(command::kPlay);
    }
}

void CMprisService::Pause()
{
    if (view_.IsPlaying() && !view_.IsPaused()) {
        Command(command::kPause);
    }
}

void CMprisService::PlayPause()
{
    Command(view_.IsPlaying() ? command::kPause : command::kPlay);
}

void CMprisService::Command(int id)
{
    // From the event loop: a command may ask the user something, and the bus call is answered first.
    QMetaObject::invokeMethod(
        &view_, [this, id] { view_.OnCommand(id); }, Qt::QueuedConnection);
}

void CMprisService::SeekBy(qint64 offsetMicroseconds)
{
    if (!CanSeek()) {
        return;
    }
    const qint64 target = std::max<qint64>(0, PositionMicroseconds() + offsetMicroseconds);
    if (target > TrackLengthMicroseconds()) {
        Command(command::kNext);
        return;
    }
    view_.SeekTo(static_cast<int32_t>(target / kMicrosecondsPerSecond));
}

void CMprisService::SetPosition(const QString& trackId, qint64 positionMicroseconds)
{
    if (CanSeek() && trackId == CurrentTrackId() && positionMicroseconds >= 0 &&
        positionMicroseconds <= TrackLengthMicroseconds()) {
        view_.SeekTo(static_cast<int32_t>(positionMicroseconds / kMicrosecondsPerSecond));
    }
}

void CMprisService::OpenUri(const QString& uri)
{
    const QUrl url(uri);
    if (url.isLocalFile()) {
        frame_.OnCommandLine(LocalPathOfUrl(url));
    }
}

QString CMprisService::PlaybackStatus() const
{
    if (!view_.IsPlaying()) {
        return QStringLiteral("Stopped");
    }
    return view_.IsPaused() ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

QVariantMap CMprisService::Metadata() const
{
    MusicTrackInfo entry;
    if (!view_.IsPlaying() || !view_.CurrentEntryInfo(&entry)) {
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack))}};
    }
    QVariantMap metadata{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(CurrentTrackId()))},
        {QStringLiteral("mpris:length"), TrackLengthMicroseconds()},
        {QStringLiteral("xesam:url"),
         QUrl::fromLocalFile(ToQString(entry.path)).toString(QUrl::FullyEncoded)},
        {QStringLiteral("xesam:title"), ToQString(entry.title.empty() ? entry.displayName : entry.title)},
    };
    if (!entry.artist.empty()) {
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{ToQString(entry.artist)});
    }
    if (!entry.album.empty()) {
        metadata.insert(QStringLiteral("xesam:album"), ToQString(entry.album));
    }
    if (entry.trackNumber > 0) {
        metadata.insert(QStringLiteral("xesam:trackNumber"), entry.trackNumber);
    }
    return metadata;
}

qint64 CMprisService::PositionMicroseconds() const
{
    const auto& player = Core().player;
    if (!view_.IsPlaying() || !player) {
        return 0;
    }
    // What the card has played, not what it was handed: its ring holds the rest.
    return player->HeardMicroseconds();
}

double CMprisService::Volume() const
{
    const std::unique_ptr<AlsaMixer> mixer = OpenDeviceMixer();
    return mixer ? mixer->Volume() : 1.0;
}

void CMprisService::SetVolume(double volume)
{
    if (const std::unique_ptr<AlsaMixer> mixer = OpenDeviceMixer()) {
        mixer->SetVolume(volume);
    }
    ReportChanges();
}

QString CMprisService::LoopStatus() const
{
    for (const LoopOrder& order : kLoopOrders) {
        if (frame_.Menu().IsChecked(order.command)) {
            return order.status;
        }
    }
    return kLoopOrders[0].status;
}

void CMprisService::SetLoopStatus(const QString& status)
{
    for (const LoopOrder& order : kLoopOrders) {
        if (status == order.status) {
            view_.OnCommand(order.command);
        }
    }
}

bool CMprisService::Shuffle() const
{
    return frame_.Menu().IsChecked(command::kShuffle);
}

void CMprisService::SetShuffle(bool on)
{
    if (on != Shuffle()) {
        view_.OnCommand(command::kShuffle);
    }
}

bool CMprisService::CanPlay() const
{
    const auto& playlist = Core().playlist;
    return Core().ready && playlist && playlist->GetEntryCount() > 0;
}

bool CMprisService::CanPause() const
{
    return view_.IsPlaying();
}

bool CMprisService::CanSeek() const
{
    return view_.IsPlaying() && view_.SeekBar().isEnabled();
}

QStringList CMprisService::SupportedMimeTypes()
{
    // The types of the desktop entry.
    return {QStringLiteral("audio/x-wav"),       QStringLiteral("audio/mpeg"),
            QStringLiteral("audio/flac"),        QStringLiteral("audio/x-aiff"),
            QStringLiteral("audio/mp4"),         QStringLiteral("audio/x-wavpack"),
            QStringLiteral("audio/x-dsf"),       QStringLiteral("audio/x-dff"),
            QStringLiteral("application/x-cue"), QStringLiteral("audio/x-kestrane-sonavel-playlist")};
}

void CMprisService::OnStatusShown(int32_t kind)
{
    if (kind == kStatusSeeked) {
        seekReported_ = true;
    }
    ReportChanges();
}

void CMprisService::OnTimeShown()
{
    if (seekReported_) {
        seekReported_ = false;
        emit Seeked(PositionMicroseconds());
    }
}

void CMprisService::ReportChanges()
{
    const QVariantMap now = PlayerProperties();
    QVariantMap changed;
    for (auto property = now.cbegin(); property != now.cend(); ++property) {
        if (reported_.value(property.key()) != property.value()) {
            changed.insert(property.key(), property.value());
        }
    }
    reported_ = now;
    if (changed.isEmpty() || !registered_) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

QVariantMap CMprisService::PlayerProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), PlaybackStatus()},
        {QStringLiteral("Metadata"), Metadata()},
        {QStringLiteral("CanPlay"), CanPlay()},
        {QStringLiteral("CanPause"), CanPause()},
        {QStringLiteral("CanSeek"), CanSeek()},
        {QStringLiteral("CanGoNext"), CanPlay()},
        {QStringLiteral("CanGoPrevious"), CanPlay()},
        {QStringLiteral("LoopStatus"), LoopStatus()},
        {QStringLiteral("Shuffle"), Shuffle()},
        {QStringLiteral("Volume"), Volume()},
    };
}

QString CMprisService::CurrentTrackId() const
{
    return QStringLiteral("/com/kestrane/Sonavel/Track/%1").arg(view_.CurrentEntry());
}

qint64 CMprisService::TrackLengthMicroseconds() const
{
    MusicTrackInfo entry;
    if (!view_.CurrentEntryInfo(&entry)) {
        return 0;
    }
    return static_cast<qint64>(entry.lengthFrames) * kMicrosecondsPerSecond / kFramesPerSecond;
}

} // namespace sonavel
