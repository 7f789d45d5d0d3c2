// Lib_Trelvin, the network messaging's part of the module: the notices sent when a cart starts.
//  - SendData_ON_AIR stores the now-playing record (file 55 of the music database of the current
//    base and station) and then tells the on-air display program by the datagram "Check KXDBx55";
//  - SendData_Titrage_RDS sends the RDS title datagram of a title whose category is exported.
// Both leave through output socket 0 of the communications window (through the sender that window
// installs, see SetEnvoiUDP), to the addresses of the options window. A now-playing notice asked
// while another one is being stored (the database waits with the window events handled) waits, with
// its own start time and record, until that one has ended.
// Threads: the user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QDateTime>
#include <QString>

#include "common/Lib_Public.h"

namespace Lib_Trelvin {

// The now-playing notice of a starting cart (on-air record and check datagram).
void SendData_ON_AIR(int16_t nCartouche);
// The RDS title datagram of a starting cart.
void SendData_Titrage_RDS(int16_t nCartouche);
// The engine announces a starting cart's notices on the wall's signals: from now on both are sent
// as the engine asks (once; later calls change nothing).
void EcouterMur();

// The texts of the notices, from a cart record's values (">" inside a value is written "›", so
// that it cannot end its tag at the receiver).
QString MessageOnAir(const QDateTime& debut,
                     int16_t nStation,
                     const QString& sSongId,
                     int32_t lCouleurTexte,
                     int32_t lCouleurFond,
                     const QString& sSongLib,
                     const QString& sSongLibExport);
QString MessageTitrageRDS(int16_t nStation,
                          const QString& sArtiste,
                          const QString& sTitre,
                          int32_t lPlayDuration,
                          const QDateTime& maintenant,
                          const QString& sSongId);

// The colour slot of the now-playing notice for a song id, or -1 when the title is not announced.
int16_t SlotCouleurOnAir(const QString& sSongId);

// Tests give the date and time the notices take as "now"; an empty function restores the system's.
// Returns the source it replaces.
using SourceHeure = std::function<QDateTime()>;
SourceHeure SetSourceHeure(SourceHeure source);

// True while a now-playing notice is being built and sent.
extern bool PvBEnvoiOnAirEnCours;

// The way the notices leave: the communications window's output socket Index
// (Frm_MainBis.SendDataUDPSocketWrenchOut, with its arguments), installed by that window's module
// when the program starts; it makes the window at its first use, as a direct call did. fin is told
// once the send is done or given up. Without a sender nothing leaves and fin is not told.
using FinEnvoi = std::function<void(bool bEnvoye)>;
using EnvoiUDP = std::function<void(int16_t Index,
                                    const QString& HostName,
                                    int32_t Port,
                                    const QString& Data,
                                    int16_t NbSend,
                                    int32_t PauseMs,
                                    FinEnvoi fin)>;
void SetEnvoiUDP(EnvoiUDP envoi);

// The category export lists (index 0: base 0), filled at start-up from the "CAT_2" records of the
// music database: the codes whose now-playing export is on and, line for line, their export labels
// (an empty line when a category has none). The communications window holds them
// (Frm_MainBis.ListeCategorieExportWeb and ListeCategorieExportLib).
std::array<ListeLignes, 1>& ListeCategorieExportWeb();
std::array<ListeLignes, 1>& ListeCategorieExportLib();

}  // namespace Lib_Trelvin
