// Lib_Trigger: the names of the position triggers of a cart's player, as the traces show them.
// 0 end of the intro, 1 start the next cart, 2 begin the fade-out, 3 fade out and start the next
// cart, 4 end of the fade-out.
#pragma once

#include <cstdint>

#include <QString>

namespace Lib_Trigger {

constexpr int16_t TRIGGER_POS_INTRO = 0;
constexpr int16_t TRIGGER_START_NEXT = 1;
constexpr int16_t TRIGGER_FADE_OUT_START = 2;
constexpr int16_t TRIGGER_FADE_OUT_AND_SART_NEXT = 3;
constexpr int16_t TRIGGER_FADE_OUT_END = 4;

// The trigger's name for 0..4, any other number as decimal text.
QString LibTrigger(int16_t nTrigger);

}  // namespace Lib_Trigger
