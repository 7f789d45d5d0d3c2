// Lib_RAMI: the link to the RAMI Cartridge II console: the link state the options window reads
// and the key lamps. The lamp states are kept and each lamp frame is traced instead of sent, as
// the program has no console link.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

// True while the console link is up.
extern bool ConnexionRAMI;
// The console key lamps by console column 1..4 and console row 1..8, stored at [column - 1][row - 1];
// true = lit. Cart i is console column i div 6 + 1, console row i mod 6 + 1.
extern std::array<std::array<bool, 8>, 4> EtatLampesRAMI;

namespace Lib_RAMI {

// Only while the link is up: flips the lamp of the key (column 1..4, row 1..8); (0, 0) sends the
// frame of every lit key.
void Change_Button(int16_t nColonne, int16_t nLigne);

// Only while the link is up: sends the key's lamp frame (EnvoyerTrameLampe), then, except during
// the shutdown, acts on the key's cart (rows 1..6) by its status: empty with the lamp lit, lamp
// off; loaded with the lamp lit, Play down and Frm_Main::Btn_Play_Click; playing with the lamp
// dark, Frm_Main::Btn_Stop_Click.
void Data_Sended(int16_t nColonne, int16_t nLigne, const QString& sTag);

// Only while the link is up: the key's lamp frame (bytes &H80 + column, row x 16 plus 1 when lit,
// &H21), and nothing else; also during the shutdown, which switches the cart lamps off. The cart
// wall's Play and Stop handlers mirror a start or a stop with it, so that the lamp update never
// runs a cart handler again.
void EnvoyerTrameLampe(int16_t nColonne, int16_t nLigne, const QString& sTag);

}  // namespace Lib_RAMI
