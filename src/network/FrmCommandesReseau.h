// The network commands window. So far only its loaded flag, which the tag messages test before
// they address a network command.
#pragma once

// True while the network commands window is loaded.
extern bool PbBFrmCommandesReseauOuverte;
