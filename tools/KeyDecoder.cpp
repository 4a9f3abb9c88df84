#include "tools/KeyDecoder.h"

namespace sonavel {

namespace {

constexpr uint8_t kEscape = 0x1B;

std::optional<KeyAction> PlainKey(uint8_t byte)
{
    switch (byte) {
    case ' ':
        return KeyAction::Pause;
    case 'n':
    case 'N':
        return KeyAction::Next;
    case 'p':
    case 'P':
        return KeyAction::Previous;
    case 'q':
    case 'Q':
        return KeyAction::Quit;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<KeyAction> KeyDecoder::Feed(uint8_t byte)
{
    switch (state_) {
    case 1:
        state_ = byte == '[' || byte == 'O' ? 2 : byte == kEscape ? 1 : 0;
        return std::nullopt;
    case 2:
        // Parameter and intermediate bytes (a modifier such as ESC [ 1 ; 5 D) keep the sequence open.
        if (byte >= 0x20 && byte <= 0x3F) {
            return std::nullopt;
        }
        state_ = byte == kEscape ? 1 : 0;
        if (byte == 'C') {
            return KeyAction::SeekForward;
        }
        if (byte == 'D') {
            return KeyAction::SeekBack;
        }
        return std::nullopt;
    default:
        if (byte == kEscape) {
            state_ = 1;
            return std::nullopt;
        }
        return PlainKey(byte);
    }
}

} // namespace sonavel
