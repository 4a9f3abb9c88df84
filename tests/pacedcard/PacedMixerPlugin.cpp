// The paced card's mixer: an ALSA control plug-in ("type sonavel_paced_mixer") with one playback
// volume control, "Master Playback Volume", from 0 to 100. Its value lives in a state file, so that a
// test reads what a player set and sets what the player should read.
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr long kMaxVolume = 100;
constexpr const char* kElementName = "Master Playback Volume";

struct PacedMixer {
    snd_ctl_ext_t ext{};
    std::string stateFile;

    long Read() const
    {
        long value = kMaxVolume;
        std::ifstream(stateFile) >> value;
        return value;
    }
    bool Write(long value) const
    {
        std::ofstream out(stateFile, std::ios::trunc);
        out << value << '\n';
        return static_cast<bool>(out.flush());
    }
};

PacedMixer& MixerOf(snd_ctl_ext_t* ext)
{
    return *static_cast<PacedMixer*>(ext->private_data);
}

void Close(snd_ctl_ext_t* ext)
{
    std::unique_ptr<PacedMixer> mixer(&MixerOf(ext));
    close(ext->poll_fd);
}

int ElementCount(snd_ctl_ext_t*)
{
    return 1;
}

int ElementList(snd_ctl_ext_t*, unsigned int offset, snd_ctl_elem_id_t* id)
{
    if (offset != 0) {
        return -EINVAL;
    }
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, kElementName);
    return 0;
}

snd_ctl_ext_key_t FindElement(snd_ctl_ext_t*, const snd_ctl_elem_id_t* id)
{
    return std::strcmp(snd_ctl_elem_id_get_name(id), kElementName) == 0 ? 0 : SND_CTL_EXT_KEY_NOT_FOUND;
}

int Attribute(snd_ctl_ext_t*, snd_ctl_ext_key_t key, int* type, unsigned int* access, unsigned int* count)
{
    if (key != 0) {
        return -EINVAL;
    }
    *type = SND_CTL_ELEM_TYPE_INTEGER;
    *access = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 1;
    return 0;
}

int IntegerInfo(snd_ctl_ext_t*, snd_ctl_ext_key_t, long* min, long* max, long* step)
{
    *min = 0;
    *max = kMaxVolume;
    *step = 1;
    return 0;
}

int ReadInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t, long* value)
{
    *value = MixerOf(ext).Read();
    return 0;
}

int WriteInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t, long* value)
{
    if (*value < 0 || *value > kMaxVolume) {
        return -EINVAL;
    }
    const bool changed = MixerOf(ext).Read() != *value;
    return MixerOf(ext).Write(*value) ? (changed ? 1 : 0) : -EIO;
}

int ReadEvent(snd_ctl_ext_t*, snd_ctl_elem_id_t*, unsigned int*)
{
    return -EAGAIN;
}

const snd_ctl_ext_callback_t kCallbacks = [] {
    snd_ctl_ext_callback_t callbacks{};
    callbacks.close = Close;
    callbacks.elem_count = ElementCount;
    callbacks.elem_list = ElementList;
    callbacks.find_elem = FindElement;
    callbacks.get_attribute = Attribute;
    callbacks.get_integer_info = IntegerInfo;
    callbacks.read_integer = ReadInteger;
    callbacks.write_integer = WriteInteger;
    callbacks.read_event = ReadEvent;
    return callbacks;
}();

} // namespace

extern "C" __attribute__((visibility("default"))) SND_CTL_PLUGIN_DEFINE_FUNC(sonavel_paced_mixer)
{
    (void)root;
    auto mixer = std::make_unique<PacedMixer>();
    snd_config_iterator_t i;
    snd_config_iterator_t next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* key = nullptr;
        const char* text = nullptr;
        if (snd_config_get_id(entry, &key) < 0) {
            continue;
        }
        if (std::strcmp(key, "state") == 0 && snd_config_get_string(entry, &text) == 0) {
            mixer->stateFile = text;
        }
    }
    if (mixer->stateFile.empty()) {
        SNDERR("sonavel_paced_mixer needs a state file");
        return -EINVAL;
    }
    mixer->ext.version = SND_CTL_EXT_VERSION;
    mixer->ext.card_idx = 0;
    std::strncpy(mixer->ext.id, "PacedMixer", sizeof(mixer->ext.id) - 1);
    std::strncpy(mixer->ext.driver, "sonavel_paced", sizeof(mixer->ext.driver) - 1);
    std::strncpy(mixer->ext.name, "Paced card mixer", sizeof(mixer->ext.name) - 1);
    std::strncpy(mixer->ext.longname, "Paced card mixer", sizeof(mixer->ext.longname) - 1);
    std::strncpy(mixer->ext.mixername, "Paced card mixer", sizeof(mixer->ext.mixername) - 1);
    // Nothing ever changes the control behind a reader's back: a descriptor that never wakes.
    mixer->ext.poll_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (mixer->ext.poll_fd < 0) {
        return -errno;
    }
    mixer->ext.callback = &kCallbacks;
    mixer->ext.private_data = mixer.get();
    if (const int result = snd_ctl_ext_create(&mixer->ext, name, mode); result < 0) {
        close(mixer->ext.poll_fd);
        return result;
    }
    *handlep = mixer->ext.handle;
    // From here the mixer belongs to its ALSA handle, which closes it.
    mixer.release();
    return 0;
}

SND_CTL_PLUGIN_SYMBOL(sonavel_paced_mixer);
