// Lib_RAMI: the link to the RAMI Cartridge II console. So far only the link state the options
// window reads; the device control issue builds the link, its frames and the lamps.
#pragma once

// True while the console link is up.
extern bool ConnexionRAMI;
