// The music log tab ("Conducteur"): the titles of the programme's block events from a quarter of
// an hour ago on, read as a chunked scan of the event file into result list 5.
#include <QTabBar>
#include <QTreeWidget>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Public_Data.h"
#include "network/Frm_MainBis.h"
#include "search/Balayage.h"
#include "search/FrmRecherche.h"
#include "search/FrmRecherche_Interne.h"
#include "search/Lib_Trelvin.h"

using Lib_Public::CompleterADroite;
using Lib_Public::N2S;
using namespace RechercheInterne;

namespace {

// Passed to TraceLog, the Btrieve calls and the scan as the name of the caller.
const QString kTag = QStringLiteral("FrmRecherche:SftTabsLV_Switched");
// The count is tested after a line is added, so the 151st title is still kept and then ends the
// walk.
constexpr int32_t kMaxTitres = 151;

}  // namespace

// Asks, builds one pass and starts it. The lines gather in ListeTriee while the scan runs, and the
// closing callback turns them into list rows.
void FrmRecherche::conducteur()
{
    // Copied here and captured by value, so the whole scan stays on one base and station even if
    // the current ones change meanwhile.
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    if (SftTabsLV->currentIndex() != 5)
        return;
    if (Vb::MsgBox(QStringLiteral("Voulez-vous visualiser le conducteur musical ?"),
                   Vb::vbQuestion + Vb::vbYesNo + Vb::vbMsgBoxSetForeground, TitreBoites()) != Vb::vbYes)
        return;
    if (Balayage::EnCours()) {
        Lib_Public::TraceLog(-1, -1, -1,
                             QStringLiteral("Warning: Scan already running: refused |Sub: ") + kTag);
        return;
    }
    // The scan's callback outlives this call, so the counter lives on the heap and is shared by
    // each copy of the callback.
    auto compteur = std::make_shared<int32_t>(0);
    // Set after the last early return. The closing callback takes it off again.
    SablierOn();
    Frm_MainBis::instance()->ListeTriee.Clear();
    const QDateTime t = Lib_Public::Maintenant().addSecs(-900);
    // At 14:05 on 7 March 2024, t is 13:50 and the key is "2024030713BL 500000", 19 characters
    // like the upper bound. Just after midnight the date goes back a day along with the hour.
    const QString debut =
        N2S(t.date().year(), 4, 0, QStringLiteral("0")) + N2S(t.date().month(), 2, 0, QStringLiteral("0")) +
        N2S(t.date().day(), 2, 0, QStringLiteral("0")) + N2S(t.time().hour(), 2, 0, QStringLiteral("0")) +
        QStringLiteral("BL ") + N2S(t.time().minute(), 2, 0, QStringLiteral("0")) + QStringLiteral("0000");
    PasseBalayage p;
    p.nFichier = 35;
    p.nNoCle = 0;
    p.sCleInf = debut;
    p.sCleSup = QString(19, QChar(255));
    p.bTourParEnregistrement = true;
    // Returning true moves on to the next event, false ends the walk.
    p.traiter = [compteur, base, station] {
        // The key has the type between hour and minute, so a range that spans several hours also
        // meets events of other types.
        if (EnrEvenementProgramme.TypeEvenement() != QStringLiteral("BL "))
            return true;
        if (EnrEvenementProgramme.Nature().trimmed() == QStringLiteral("Son")) {
            const QString r1 = EnrEvenementProgramme.Reference1().trimmed();
            const QString r2 = EnrEvenementProgramme.Reference2().trimmed();
            // Breaks and texts of the log are no titles.
            if (r1 == QStringLiteral("CATEGINT") &&
                (r2 == QStringLiteral("CATEGBKN") || r2 == QStringLiteral("CATEGHOO")))
                return true;
            if (r1 == QStringLiteral("CATEGTXT"))
                return true;
        }
        const QString code = EnrEvenementProgramme.Reference3().left(8);
        if (code.trimmed().isEmpty())
            return true;
        // Date and time lead the line, largest unit first, so sorting the lines as text puts them
        // in time order.
        const QString temps = EnrEvenementProgramme.DateEvenement() + EnrEvenementProgramme.Heure() +
                              EnrEvenementProgramme.Minute() + EnrEvenementProgramme.Seconde() +
                              EnrEvenementProgramme.Suite();
        BtrOP = kBtrGetEqual;
        BtrCle = code;
        BtrNoCle = 0;
        BtrNoFichier = 22;
        Lib_Data_Pervasive::BTRieve(base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, station, kTag);
        // An event whose title cannot be read is skipped and does not count towards kMaxTitres.
        if (BtrStatus != 0)
            return true;
        ++*compteur;
        int32_t duree = 0;
        const QString codeTitre = EnrMorceau.Code();
        const QString artiste1 = EnrMorceau.CodeArtiste1();
        const QString artiste2 = EnrMorceau.CodeArtiste2();
        // For codes beginning with "LIN" the length comes from file 26, in milliseconds: 12600
        // gives 13. If that read fails, the title is still listed with a length of 0.
        if (codeTitre.startsWith(QStringLiteral("LIN"))) {
            BtrOP = kBtrGetEqual;
            BtrCle = codeTitre;
            BtrNoCle = 0;
            BtrNoFichier = 26;
            Lib_Data_Pervasive::BTRieve(base, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, station, kTag);
            if (BtrStatus == 0)
                duree = static_cast<int32_t>(std::nearbyint(EnrMagnetophone.DureeMs() / 1000.0));
        } else {
            duree = EnrMorceau.DureeSecondes();
        }
        const QString artistes = Lib_Public::NomArtiste(base, station, artiste1, artiste2, -1, 0, 0);
        // The fields have no separators, so their order and widths are the format: time padded to
        // 50, code, length on six digits (215 gives "000215"), artists padded to 40. Changing one
        // width moves the fields after it.
        Frm_MainBis::instance()->ListeTriee.AddItem(CompleterADroite(temps, QStringLiteral(" "), 50) +
                                                    codeTitre + N2S(duree, 6, 0, QStringLiteral("0")) +
                                                    CompleterADroite(artistes, QStringLiteral(" "), 40));
        return *compteur < kMaxTitres;
    };
    std::vector<PasseBalayage> passes;
    passes.push_back(std::move(p));
    // Runs once the read is over. An abandoned scan drops its gathered lines and leaves list 5 as
    // it was; any other end, the title limit included, fills it. The signal goes out last, when
    // the list and the pointer are settled.
    Balayage::Demarrer(base, station, kTag, std::move(passes), [this](Balayage::Fin fin) {
        // The log goes to its own list, whatever tab is shown when the read ends.
        if (fin != Balayage::Fin::Abandonnee)
            Lib_Trelvin::ListViewPopulate(true, 5);
        else
            Frm_MainBis::instance()->ListeTriee.Clear();
        SablierOff();
        emit BalayageTermine();
    });
}

// The state belongs to Balayage, so a title or duration search counts here as well as the music
// log.
bool FrmRecherche::BalayageEnCours()
{
    return Balayage::EnCours();
}
