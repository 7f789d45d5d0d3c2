#include "video/Frm_MainVideo.h"

bool PbBFrmMainVideoOuverte = false;
