// The Tag, ForeColor and BackColor of a control as the wall and the windows around it paint and
// mark their controls: Windows colour numbers and texts kept in the control's dynamic properties
// ("Tag", "ForeColor", "BackColor"), so that the window look and the tests can read them back.
// The main window has them as its own (Frm_Main::setForeColor ...); the other windows use them
// from here. Threads: the user-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

class QWidget;

class ProprietesControles {
public:
    // The Tag text of a control (dynamic property "Tag"): "1" on a shown armed twin
    // SftButtonNoCartoucheRed, "1" on SftButtonNoCartouche while its look is reset, "MouseDown"
    // on SftButtonPlay between a press on a playing cart and the end of that press.
    static QString Tag(const QWidget* controle);
    static void setTag(QWidget* controle, const QString& sTag);
    // Colours of the wall's controls as Windows colour numbers: the text colour of a label or box
    // (dynamic property "ForeColor"), the background of a panel, box or button face ("BackColor").
    static int32_t ForeColor(const QWidget* controle);
    static void setForeColor(QWidget* controle, int32_t lCouleur);
    static int32_t BackColor(const QWidget* controle);
    static void setBackColor(QWidget* controle, int32_t lCouleur);
};
