/*
 * Turns a trigger number into the name of its constant with a plain switch; an unknown number
 * keeps its digits, so 7 gives "7" and a trace line still tells which trigger was handled.
 */
#include "engine/Lib_Trigger.h"

namespace Lib_Trigger {

QString LibTrigger(int16_t nTrigger)
{
    switch (nTrigger) {
        case TRIGGER_POS_INTRO:
            return QStringLiteral("TRIGGER_POS_INTRO");
        case TRIGGER_START_NEXT:
            return QStringLiteral("TRIGGER_START_NEXT");
        case TRIGGER_FADE_OUT_START:
            return QStringLiteral("TRIGGER_FADE_OUT_START");
        case TRIGGER_FADE_OUT_AND_SART_NEXT:
            return QStringLiteral("TRIGGER_FADE_OUT_AND_SART_NEXT");
        case TRIGGER_FADE_OUT_END:
            return QStringLiteral("TRIGGER_FADE_OUT_END");
        default:
            return QString::number(nTrigger);
    }
}

}  // namespace Lib_Trigger
