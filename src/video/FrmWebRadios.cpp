#include "video/FrmWebRadios.h"

bool PbBFrmWebRadiosOuverte = false;
