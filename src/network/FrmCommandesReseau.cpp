#include "network/FrmCommandesReseau.h"

bool PbBFrmCommandesReseauOuverte = false;
