// The web-radio window: its loaded flag, which the options window tests before it routes the
// web-radio player.
#pragma once

// True while the web-radio window is loaded.
extern bool PbBFrmWebRadiosOuverte;
