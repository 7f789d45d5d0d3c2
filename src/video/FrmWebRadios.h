// The web-radio window. So far only its loaded flag, which the options window tests before it
// routes the web-radio player; the video and web-radio issue builds the window.
#pragma once

// True while the web-radio window is loaded.
extern bool PbBFrmWebRadiosOuverte;
