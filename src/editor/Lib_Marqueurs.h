// Lib_Marqueurs: the markers of the sound editor. A marker is a pair of vertical lines on the
// waveform (line 2k-1 its begin, line 2k its end) and a row in each of the window's two marker
// lists (visible text, hidden millisecond data). Markers live in memory only, for the sound on
// screen; a finished load, the delete command and the end of a cut clear them all.
// Everything runs on the UI thread; the cut waits for each edit with the window's events running.
#pragma once

#include <cstdint>

#include <QString>

// Number of the last marker line issued (0: none); every loop over the lines runs 1..this.
extern int16_t PbINbMarqueurs;
// Markers added since the last clear: chooses the colour and style of the next one.
extern int16_t PbINumeroMarqueur;
// Bounds of the marker line being moved.
extern int32_t PbLMarqueurMin;
extern int32_t PbLMarqueurMax;

namespace Lib_Marqueurs {

void AddMarqueurs();
void DelMarqueurs(bool& bDemander);
void DelMarqueursSon(int16_t Index);

// Row texts: the visible row ("  1.05.250   2.10.500") and the 20-digit data row.
QString TexteMarqueur(int32_t nDebut, int32_t nFin);
QString DonneesMarqueur(int32_t nDebut, int32_t nFin);
// Begin (characters 1-10) and end (11-20) of a data row.
void LireDonneesMarqueur(const QString& sDonnees, int32_t& nDebut, int32_t& nFin);

// Colour (a Windows colour number) and style code of the marker counted n since the last clear.
int32_t CouleurMarqueur(int32_t n);
int32_t StyleMarqueur(int32_t n);

}  // namespace Lib_Marqueurs
