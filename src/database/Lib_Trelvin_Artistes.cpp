// The artist cache: every artist of file 20 in name order, with its display and export names.
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Trelvin.h"

namespace Lib_Trelvin {

ListeLignes ListeArtisteCode;
ListeLignes ListeArtisteLibelle;
ListeLignes ListeArtisteLibelleExport;
// InitGeneralArtistes neither sets nor tests this flag; OublierCaches puts it back to false.
bool RechargementArtistesEnCours = false;

// Each character is replaced one for one, so the length stays the same: "A-B_C" gives "A B C".
QString LibArtisteAffiche(const QString& sTexte)
{
    QString texte = sTexte;
    texte.replace(u'-', u' ');
    texte.replace(u'_', u' ');
    return texte;
}

// Walks file 20 along key 2, one record per turn, until status 9 marks the end; another base
// leaves the lists untouched.
void InitGeneralArtistes(int16_t nBase, int16_t nStation)
{
    const QString tag = QStringLiteral("Lib_Trelvin:InitGeneralArtistes");
    Lib_Public::GestionErreur err(tag, nBase);
    // The window holds the cache of base 0 only.
    if (nBase != 0)
        return;
    const int64_t debut = Lib_Systeme::CompteurMilliSec();
    int32_t compte = 0;
    err.Pas(10, [&] {
        // Emptied before the first read, so a load that stops on an error leaves only the artists
        // read so far.
        ListeArtisteCode.Clear();
        ListeArtisteLibelle.Clear();
        ListeArtisteLibelleExport.Clear();
        // Greater-or-equal on a key of 20 NULs lands on the lowest key; an empty file answers 9 at
        // once and the loop is skipped.
        BtrOP = kBtrGetGreaterOrEqual;
        BtrNoCle = 2;
        BtrNoFichier = 20;
        BtrCle = QString(20, QChar(u'\0'));
        Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, tag);
        while (BtrStatus != 9) {
            if (BtrStatus != 0) {
                // Any other status ends the load: the operator is told, and Retry reads again.
                if (Lib_Data_Pervasive_2::ErreurBTrieve(nBase, BtrNoFichier, BtrCle, tag) != Vb::vbRetry ||
                    PbBQuitterApplication)
                    break;
                // Repeats the operation still held in the shared variables, then tests the new
                // status before the record is used.
                Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, tag);
                continue;
            }
            const QString cle = BtrCle;
            const QString code = EnrArtiste.Code();
            // A record with a blank code is neither listed nor counted, but the walk still moves
            // past it.
            if (!code.trimmed().isEmpty()) {
                ++compte;
                // Only Nom decides the fallback: code "X1" with a blank Nom gives "Artiste: X1",
                // whatever NomSuite holds.
                const QString nom = EnrArtiste.Nom().trimmed().isEmpty()
                                        ? QStringLiteral("Artiste: ") + code
                                        : (EnrArtiste.Nom() + EnrArtiste.NomSuite()).trimmed();
                ListeArtisteCode.AddItem(code);
                ListeArtisteLibelle.AddItem(LibArtisteAffiche(nom));
                // A blank export name is still added, as an empty item, to keep the three lists
                // aligned.
                ListeArtisteLibelleExport.AddItem(LibArtisteAffiche(EnrArtiste.NomExport().trimmed()));
            }
            BtrOP = kBtrGetNext;
            BtrNoCle = 2;
            BtrNoFichier = 20;
            BtrCle = cle;
            Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, tag);
        }
    });
    Lib_Public::TraceLog(-1, -1, -1,
                         QStringLiteral("----- Production: Init: Data: Artistes -----: Duration: ") +
                             QString::number(Lib_Systeme::CompteurMilliSec() - debut) +
                             QStringLiteral(" ms |NbArtiste: ") + QString::number(compte),
                         false, -1, QString(), true);
}

}  // namespace Lib_Trelvin
