// The video players window. So far only its loaded flag, which the options window tests before
// it routes the video players; the video issue builds the window.
#pragma once

// True while the video players window is loaded.
extern bool PbBFrmMainVideoOuverte;
