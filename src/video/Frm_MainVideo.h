// The video players window: its loaded flag, which the options window tests before it routes
// the video players.
#pragma once

// True while the video players window is loaded.
extern bool PbBFrmMainVideoOuverte;
