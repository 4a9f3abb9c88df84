#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

namespace sonavel {

class CMainFrame;
class CQELDSDPlayerView;

// The player on the session bus as an MPRIS 2 media player, org.mpris.MediaPlayer2.KestraneSonavel,
// so that media keys, desktop widgets and playerctl drive it. Every request runs the command of the
// window's own button or menu item; what the window shows comes back as property changes. Volume is
// the card's own playback volume control, so the samples stay untouched; a device without one
// keeps Volume at 1.0.
class CMprisService : public QObject {
    Q_OBJECT
  public:
    explicit CMprisService(CMainFrame& frame);
    ~CMprisService() override;

    // False when there is no session bus or no name could be had on it.
    bool IsRegistered() const { return registered_; }

    // The commands the bus asks for.
    void Raise();
    void Quit();
    void Play();
    void Pause();
    void PlayPause();
    void Command(int id);
    void SeekBy(qint64 offsetMicroseconds);
    void SetPosition(const QString& trackId, qint64 positionMicroseconds);
    void OpenUri(const QString& uri);
    void SetVolume(double volume);
    // "None", "Track" or "Playlist", as the Order submenu shows it.
    void SetLoopStatus(const QString& status);
    void SetShuffle(bool on);

    // The player's properties as the window shows them.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    qint64 PositionMicroseconds() const;
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    double Volume() const;
    QString LoopStatus() const;
    bool Shuffle() const;
    static QStringList SupportedMimeTypes();

  signals:
    void Seeked(qint64 positionMicroseconds);

  private:
    void OnStatusShown(int32_t kind);
    void OnTimeShown();
    // Sends PropertiesChanged with the properties that differ from the last ones sent.
    void ReportChanges();
    QVariantMap PlayerProperties() const;
    QString CurrentTrackId() const;
    qint64 TrackLengthMicroseconds() const;

    CMainFrame& frame_;
    CQELDSDPlayerView& view_;
    QString serviceName_;
    bool registered_ = false;
    bool seekReported_ = false;
    QVariantMap reported_;
};

} // namespace sonavel
