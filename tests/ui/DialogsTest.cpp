/*
 * Checks the player's dialogs through the accessors each one exposes. The error window collects
 * reports. The configuration dialog ties its device combo and its radio buttons to a fake device
 * probe. The CD, about and property dialogs fill their lists and fields from constructor or setter
 * arguments. Each test sets the stored config values and the probe list before calling InitDialog,
 * OnDeviceChange or ClickOk, because those calls are where the dialog reads them. The last test
 * shows every dialog and compares its size limits to tell which ones can be resized.
 */
#include "output/DevNameInfo.h"
#include "ui/DlgAboutbox.h"
#include "ui/DlgConfig.h"
#include "ui/DlgErrorNotify.h"
#include "ui/DlgOpenCD.h"
#include "ui/DlgProperty.h"
#include "ui/ExListCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <thread>

namespace sonavel::test {
namespace {

TEST(DlgErrorNotifyTest, AppendsEachErrorWithAnEmptyLineAndStartsAfreshAfterClosing)
{
    // The window is built on the test thread, which serves as the GUI thread here. The loader
    // thread below plays a worker that reports errors.
    CDlgErrorNotify window;
    std::thread loader([&window] {
        window.ReportError(u"Cannot open file.");
        window.ReportError(u"Read error.");
    });
    // Joining first means both ReportError calls have returned, so one processEvents call then
    // delivers both reports in order.
    loader.join();
    // Reports from other threads wait for the GUI thread.
    EXPECT_TRUE(window.Text().isEmpty());
    QApplication::processEvents();
    // Each message is followed by a blank line, so two reports give the text, two newlines, the
    // text, two newlines.
    EXPECT_EQ(window.Text(), QStringLiteral("Cannot open file.\n\nRead error.\n\n"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KESTRANE Sonavel Error"));
    // After closing, the next AppendMessage replaces the earlier text rather than adding to it,
    // and it shows the window again.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.AppendMessage(QStringLiteral("Device error."));
    EXPECT_EQ(window.Text(), QStringLiteral("Device error.\n\n"));
    EXPECT_TRUE(window.isVisible());
}

// Returns a copy of devices on each call and counts the calls. A test can therefore change the
// list between probes and check whether the dialog probed again.
class FakeProbe : public IOutputDeviceProbe {
  public:
    std::vector<ProbedDevice> ProbeDevices() override
    {
        ++probes;
        return devices;
    }
    std::vector<ProbedDevice> devices;
    int probes = 0;
};

class DlgConfigTest : public ::testing::Test {
  protected:
    // probe is declared before dialog, so it is constructed first and the dialog receives a live
    // reference. Swapping the two member declarations would hand the dialog an unconstructed
    // probe.
    DlgConfigTest() : dialog(probe, nullptr)
    {
        // Only the first device carries kDeviceFlagDsdModeChoice. The tests rely on the other two
        // lacking it, and on File Writer being last, which pop_back removes.
        probe.devices = {{u"KESTRANE ASIO USB DRIVER", kDeviceFlagDsdModeChoice},
                         {u"WASAPI: Speakers", 0},
                         {u"File Writer", 0}};
    }
    void Select(const char16_t* name)
    {
        // findText gives -1 for a name that is not listed, and that would clear the selection
        // instead of choosing a device.
        dialog.DeviceCombo().setCurrentIndex(dialog.DeviceCombo().findText(QString::fromUtf16(name)));
    }
    QRadioButton& Radio(int id) { return dialog.Radio(id); }

    FakeProbe probe;
    CDlgConfig dialog;
};

TEST_F(DlgConfigTest, DecodeRadiosFollowTheSelectedDevice)
{
    dialog.Config().device.value = u"KESTRANE ASIO USB DRIVER";
    dialog.Config().decodeMode.value = 1;
    // Decode mode 1 is stored before InitDialog and shows up as radio 1025 checked.
    dialog.InitDialog();
    EXPECT_EQ(dialog.DeviceCombo().currentText(), QStringLiteral("KESTRANE ASIO USB DRIVER"));
    EXPECT_TRUE(Radio(1024).isEnabled());
    EXPECT_TRUE(Radio(1025).isChecked());

    // Devices without the flag differ: this one disables both radios and checks 1024, while File
    // Writer enables and checks 1025.
    Select(u"WASAPI: Speakers");
    EXPECT_FALSE(Radio(1024).isEnabled());
    EXPECT_FALSE(Radio(1025).isEnabled());
    EXPECT_TRUE(Radio(1024).isChecked());

    Select(u"File Writer");
    EXPECT_FALSE(Radio(1024).isEnabled());
    EXPECT_TRUE(Radio(1025).isEnabled());
    EXPECT_TRUE(Radio(1025).isChecked());

    // The device with the choice shows the decode mode the last selection left.
    Select(u"KESTRANE ASIO USB DRIVER");
    EXPECT_TRUE(Radio(1024).isEnabled());
    EXPECT_TRUE(Radio(1025).isChecked());
}

TEST_F(DlgConfigTest, OkStoresWhatTheRadiosShowAndKeepsTheHiddenValues)
{
    dialog.Config().device.value = u"KESTRANE ASIO USB DRIVER";
    dialog.Config().decodeMode.value = 0;
    dialog.Config().ramMode.value = 0;
    dialog.Config().thrGapless.value = -60;
    dialog.Config().mp3Gapless.value = false;
    dialog.InitDialog();
    // Only this radio changes. ramMode goes from 0 to 1, and the decode mode and the values with
    // no visible control must come back as they were set.
    Radio(1027).setChecked(true);
    // ClickOk accepts the dialog and writes the widget state back into Config().
    dialog.ClickOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Config().device.value, u"KESTRANE ASIO USB DRIVER");
    EXPECT_EQ(dialog.Config().decodeMode.value, 0);
    EXPECT_EQ(dialog.Config().ramMode.value, 1);
    EXPECT_EQ(dialog.Config().thrGapless.value, -60);
    EXPECT_FALSE(dialog.Config().mp3Gapless.value);
}

TEST_F(DlgConfigTest, AMissingDeviceIsSelectedAgainWhenItReappears)
{
    dialog.Config().device.value = u"File Writer";
    // With File Writer removed, the stored device is missing from the probed list.
    probe.devices.pop_back();
    dialog.InitDialog();
    // Nothing is selected and both radios are disabled. The empty-list note stays hidden because
    // two devices are still listed.
    EXPECT_EQ(dialog.DeviceCombo().currentIndex(), -1);
    EXPECT_FALSE(Radio(1024).isEnabled());
    EXPECT_FALSE(Radio(1025).isEnabled());
    EXPECT_TRUE(dialog.EmptyListNote().isHidden());

    probe.devices.push_back({u"File Writer", 0});
    // The new probe returns a different list, so the combo is rebuilt with three entries and the
    // stored device is selected again, which checks 1025 as before.
    dialog.OnDeviceChange();
    EXPECT_EQ(dialog.DeviceCombo().count(), 3);
    EXPECT_EQ(dialog.DeviceCombo().currentText(), QStringLiteral("File Writer"));
    EXPECT_TRUE(Radio(1025).isChecked());
    // An unchanged list is not rebuilt.
    const int probes = probe.probes;
    // Row 0 is chosen by hand, then the same three devices are probed again. The probe runs once
    // more, yet the selection stays at 0, which shows the combo was not refilled.
    dialog.DeviceCombo().setCurrentIndex(0);
    dialog.OnDeviceChange();
    EXPECT_EQ(probe.probes, probes + 1);
    EXPECT_EQ(dialog.DeviceCombo().currentIndex(), 0);
}

TEST_F(DlgConfigTest, AnEmptyListSaysHowToRegisterACardAndOkStillStoresTheOtherSettings)
{
    dialog.Config().device.value = u"My DAC";
    dialog.Config().ramMode.value = 0;
    probe.devices.clear();
    dialog.InitDialog();
    EXPECT_EQ(dialog.DeviceCombo().count(), 0);
    EXPECT_FALSE(dialog.EmptyListNote().isHidden());
    EXPECT_TRUE(dialog.EmptyListNote().text().contains(QStringLiteral("/Drivers")));
    EXPECT_TRUE(dialog.EmptyListNote().text().contains(QStringLiteral("-d pX2w")));

    // A card registered while the dialog is open appears at the next look; the note goes.
    probe.devices = {{u"My DAC", kDeviceFlagDsdModeChoice}};
    dialog.OnDeviceChange();
    EXPECT_TRUE(dialog.EmptyListNote().isHidden());
    EXPECT_EQ(dialog.DeviceCombo().currentText(), QStringLiteral("My DAC"));
    probe.devices.clear();
    dialog.OnDeviceChange();
    EXPECT_FALSE(dialog.EmptyListNote().isHidden());

    // With no device selected, OK still accepts and stores ramMode 1 from the radio. The stored
    // device name stays as it was.
    Radio(1027).click();
    dialog.ClickOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Config().ramMode.value, 1);
    EXPECT_EQ(dialog.Config().device.value, u"My DAC");
}

TEST(DlgOpenCdTest, ListsOnlyDrivesWithAnAudioCdAndReturnsTheChosenOne)
{
    CDlgOpenCD dialog(
        {u"/dev/sr0", u"/dev/sr1", u"/dev/sr2"},
        [](const std::u16string& drive) { return drive == u"/dev/sr0" ? 0 : 12; }, nullptr);
    ASSERT_EQ(dialog.DriveList().count(), 2);
    // The first row is preselected, so OK is enabled at once and returns /dev/sr1, the drive in
    // row 0.
    EXPECT_EQ(dialog.DriveList().currentRow(), 0);
    EXPECT_TRUE(dialog.IsOkEnabled());
    dialog.ClickOk();
    EXPECT_EQ(dialog.ChosenDrive(), u"/dev/sr1");

    CDlgOpenCD empty(
        {u"/dev/sr0"}, [](const std::u16string&) { return 0; }, nullptr);
    EXPECT_EQ(empty.DriveList().count(), 0);
    EXPECT_FALSE(empty.IsOkEnabled());
    empty.ClickOk();
    EXPECT_TRUE(empty.ChosenDrive().empty());
}

TEST(DlgAboutboxTest, ListsOneRowPerPlugin)
{
    // Each PluginListItem fills one row across the three columns in order. GetItemText takes the
    // row, then the column.
    const std::vector<PluginListItem> plugins = {{u"Plugin-Tessel", u"DFF", u"1.0.0.0"},
                                                 {u"FLAC decoder", u"FLAC|FLA", u"1.2.0.0"}};
    CDlgAboutbox about(plugins, nullptr);
    CExListCtrl& list = about.PluginList();
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), u"Plugin-Tessel");
    EXPECT_EQ(list.GetItemText(0, 1), u"DFF");
    EXPECT_EQ(list.GetItemText(1, 2), u"1.2.0.0");
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Version Information KESTRANE Sonavel"));
    EXPECT_EQ(list.ColumnWidths().size(), 3U);

    CDlgAboutbox empty({}, nullptr);
    EXPECT_EQ(empty.PluginList().GetItemCount(), 0);
}

TEST(DlgPropertyTest, ShowsTheThreeFields)
{
    CDlgProperty dialog(nullptr);
    // SetDetails fills fields 0, 1 and 2 in argument order.
    dialog.SetDetails(QStringLiteral("a.wav"), QStringLiteral("Song"), QStringLiteral("Band"));
    EXPECT_EQ(dialog.FieldText(0), QStringLiteral("a.wav"));
    EXPECT_EQ(dialog.FieldText(1), QStringLiteral("Song"));
    EXPECT_EQ(dialog.FieldText(2), QStringLiteral("Band"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Properties"));
}

// Only the error window is resizable; the other dialogs keep their size, so a window manager gives
// them no resize handle (whose grips read as stray lines under a dialog's bottom edge).
TEST(DialogsTest, OnlyTheErrorWindowCanBeResized)
{
    FakeProbe probe;
    CDlgConfig config(probe, nullptr);
    CDlgAboutbox about({}, nullptr);
    CDlgOpenCD openCd({}, [](const std::u16string&) { return 0; }, nullptr);
    CDlgProperty properties(nullptr);
    CDlgErrorNotify errors;
    const struct {
        QDialog* dialog;
        bool resizable;
    } cases[] = {{&config, false}, {&about, false}, {&openCd, false}, {&properties, false}, {&errors, true}};
    // Each dialog is shown and its events are processed before its size limits are read. A
    // fixed-size dialog has equal minimum and maximum sizes.
    for (const auto& c : cases) {
        // Tags any failure with the class name of the dialog that caused it.
        SCOPED_TRACE(c.dialog->metaObject()->className());
        c.dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(c.dialog->minimumSize() != c.dialog->maximumSize(), c.resizable)
            << c.dialog->minimumWidth() << "x" << c.dialog->minimumHeight() << " to " << c.dialog->maximumWidth()
            << "x" << c.dialog->maximumHeight();
        c.dialog->hide();
    }
}

} // namespace
} // namespace sonavel::test
