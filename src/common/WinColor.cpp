#include "common/WinColor.h"

#include <cmath>

#include <QGuiApplication>
#include <QPalette>

namespace WinColor {
namespace {

QColor systemColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
        case 0:   // scroll bar
        case 15:  // button face
        case 4:   // menu
        case 22:  // 3D light
            return palette.color(QPalette::Button);
        case 1:   // desktop
        case 12:  // application workspace
            return palette.color(QPalette::Dark);
        case 2:   // active caption
        case 13:  // highlight
            return palette.color(QPalette::Highlight);
        case 3:   // inactive caption
        case 11:  // inactive border
            return palette.color(QPalette::Mid);
        case 5:  // window background
            return palette.color(QPalette::Base);
        case 6:   // window frame
        case 21:  // 3D dark shadow
            return palette.color(QPalette::Shadow);
        case 7:  // menu text
        case 8:  // window text
            return palette.color(QPalette::Text);
        case 9:   // caption text
        case 14:  // highlight text
            return palette.color(QPalette::HighlightedText);
        case 16:  // button shadow
            return palette.color(QPalette::Dark);
        case 17:  // grey text
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18:  // button text
            return palette.color(QPalette::ButtonText);
        case 20:  // button highlight
            return palette.color(QPalette::Light);
        case 23:  // tooltip text
            return palette.color(QPalette::ToolTipText);
        case 24:  // tooltip background
            return palette.color(QPalette::ToolTipBase);
        default:
            return palette.color(QPalette::Window);
    }
}

}  // namespace

QColor toQColor(int32_t winColor)
{
    const auto v = static_cast<uint32_t>(winColor);
    if (v & 0x80000000u)
        return systemColor(static_cast<int>(v & 0xFFu));
    return QColor(static_cast<int>(v & 0xFFu), static_cast<int>((v >> 8) & 0xFFu),
                  static_cast<int>((v >> 16) & 0xFFu));
}

int32_t fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return rgb.red() + 256 * rgb.green() + 65536 * rgb.blue();
}

}  // namespace WinColor

namespace Twips {

int toPixels(int twips)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(twips) / kPerPixel));
}

int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}

}  // namespace Twips
