#pragma once

#include <cstdint>
#include <optional>

namespace sonavel {

// What a key pressed during `play` asks for.
enum class KeyAction { Pause, Next, Previous, SeekBack, SeekForward, Quit };

// Turns the bytes a terminal sends into key actions, one byte at a time: space, n, p, q (and N, P,
// Q), and the left and right arrows in both cursor modes (ESC [ D / ESC O D). Other keys and
// unfinished or unknown escape sequences do nothing.
class KeyDecoder {
  public:
    std::optional<KeyAction> Feed(uint8_t byte);

  private:
    // 0 outside a sequence, 1 after ESC, 2 after ESC [ or ESC O (parameters may follow).
    int state_ = 0;
};

} // namespace sonavel
