#include "devices/Lib_RAMI.h"

bool ConnexionRAMI = false;
