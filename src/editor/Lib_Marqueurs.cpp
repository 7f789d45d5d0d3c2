/*
 * Turns the waveform selection into a numbered pair of vertical lines, and later cuts the sound
 * between such pairs or removes them. Adding checks the selection against the pairs already there,
 * then issues line numbers from the shared counter and appends a row to both lists. Cutting works
 * from the latest marker back to the earliest, one finished edit at a time, then hands over to the
 * delete routine, which resets the counters. Positions are read back from the lines, not from the
 * list rows.
 */
#include "editor/Lib_Marqueurs.h"

#include <QListWidget>
#include <QSet>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/Lib_DirectX.h"

using editeur_interne::Signaler;

int16_t PbINbMarqueurs = 0;
int16_t PbINumeroMarqueur = 0;
int32_t PbLMarqueurMin = 0;
int32_t PbLMarqueurMax = 0;

namespace Lib_Marqueurs {

namespace {

// The layer's code of an item that is not found: a line already gone is no failure.
constexpr int32_t kItemNotFound = -113;

// Removes one line and passes the result to Signaler unless the line was not found, so callers may
// run over numbers that no longer have a line.
void RetirerLigne(ActiveSoundEditor* c, int16_t nLigne, const QString& sTag)
{
    const int32_t code = c->WaveformAnalyzer.VerticalLineRemove(nLigne);
    if (code != kItemNotFound)
        Signaler(code, QStringLiteral("VerticalLineRemove"), sTag);
}

QString TitrePrincipal()
{
    return MurCartouches::instance()->Caption();
}

}  // namespace

QString TexteMarqueur(int32_t nDebut, int32_t nFin)
{
    auto texte = [](int32_t ms) { return Lib_Public::Tps2MinSecMil(ms, 3, QString()).replace(u':', u'.'); };
    return texte(nDebut) + QStringLiteral(" ") + texte(nFin);
}

QString DonneesMarqueur(int32_t nDebut, int32_t nFin)
{
    // The fixed width of 10 digits lets the reader split the row by position, without a separator:
    // 65250 and 130500 give "00000652500000130500".
    return Lib_Public::N2S(nDebut, 10, 0, QStringLiteral("0")) +
           Lib_Public::N2S(nFin, 10, 0, QStringLiteral("0"));
}

void LireDonneesMarqueur(const QString& sDonnees, int32_t& nDebut, int32_t& nFin)
{
    // toInt reads in base 10, so the leading zeros do no harm; a row that is too short or not
    // numeric gives 0 for the part concerned.
    nDebut = sDonnees.mid(0, 10).toInt();
    nFin = sDonnees.mid(10, 10).toInt();
}

int32_t CouleurMarqueur(int32_t n)
{
    struct Rvb {
        int32_t r, v, b;
    };
    static constexpr Rvb kCouleurs[5] = {
        {4, 255, 16}, {215, 19, 198}, {12, 178, 230}, {210, 230, 12}, {12, 230, 196}};
    // The colour changes every third marker while the style changes at each one, so 15 markers
    // pass before a pair of colour and style repeats. For n = 7 the colour index is 7 / 3 = 2 and
    // the style index 7 % 3 = 1. n must not be negative.
    const Rvb& c = kCouleurs[(n % 15) / 3];
    // Red takes the low byte and blue the high one: the first colour gives 4 + 65280 + 1048576 =
    // 1113860.
    return c.r + 256 * c.v + 65536 * c.b;
}

int32_t StyleMarqueur(int32_t n)
{
    static constexpr int32_t kStyles[3] = {1, 0, 2};
    return kStyles[n % 3];
}

void AddMarqueurs()
{
    const QString sTag = QStringLiteral("Lib_Marqueurs:AddMarqueurs");
    Lib_Public::GestionErreur err(sTag);
    Frm_Main_Editor* f = Frm_Main_Editor::instance();
    if (f == nullptr)
        return;
    ActiveSoundEditor* c = f->ActiveSoundEditor1;
    int32_t existe = 0, debut = 0, fin = 0;
    int32_t code = 0;
    err.Pas(10, [&] { code = c->WaveformAnalyzer.GetSelection(existe, debut, fin); });
    if (code != 0) {
        Signaler(code, QStringLiteral("GetSelection"), sTag);
        return;
    }
    // Without a selection, or with one of zero length, there is nothing to mark and the command
    // ends silently.
    if (existe != 1 || debut == fin)
        return;
    // Two ranges overlap when they share any point, a selection enclosing a marker included:
    // the cut of one marker must never take away a part of another.
    bool chevauchement = false;
    err.Pas(20, [&] {
        // Steps over the begin lines, the end being the next number. A pair with a negative
        // position has lost a line and is left out of the test.
        for (int16_t i = 1; i <= PbINbMarqueurs && !chevauchement; i += 2) {
            const int32_t p1 = c->WaveformAnalyzer.VerticalLineGetPosition(i);
            const int32_t p2 = c->WaveformAnalyzer.VerticalLineGetPosition(static_cast<int16_t>(i + 1));
            if (p1 < 0 || p2 < 0)
                continue;
            // Both bounds count as inside: beside a marker from 1000 to 2000, a selection from
            // 2000 to 3000 is refused because they share the point 2000.
            chevauchement = debut <= p2 && fin >= p1;
        }
    });
    if (chevauchement) {
        Vb::MsgBox(QStringLiteral("Ajout impossible: Chevauchement de marqueurs"),
                   Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground, TitrePrincipal());
        return;
    }
    // Taken before the increment, so the first marker after a clear uses colour and style 0.
    const int32_t n = PbINumeroMarqueur;
    const int32_t couleur = CouleurMarqueur(n);
    const int32_t style = StyleMarqueur(n);
    ++PbINumeroMarqueur;
    ++PbINbMarqueurs;
    const int16_t b = PbINbMarqueurs;
    const QString libelle = QStringLiteral("Marqueur ") + QString::number((b + 1) / 2);
    code = 0;
    err.Pas(30, [&] { code = c->WaveformAnalyzer.VerticalLineAdd(b, libelle, debut, couleur, style, 1); });
    if (code != 0) {
        Signaler(code, QStringLiteral("VerticalLineAdd"), sTag);
        return;
    }
    ++PbINbMarqueurs;
    code = 0;
    err.Pas(40, [&] {
        code =
            c->WaveformAnalyzer.VerticalLineAdd(static_cast<int16_t>(b + 1), libelle, fin, couleur, style, 1);
    });
    Signaler(code, QStringLiteral("VerticalLineAdd"), sTag);
    err.Pas(50, [&] {
        // The two lists receive their rows together, so that one row index means the same marker
        // in both.
        f->ListeMarqueurs[0]->addItem(TexteMarqueur(debut, fin));
        f->ListeMarqueurs[1]->addItem(DonneesMarqueur(debut, fin));
    });
}

void DelMarqueurs(bool& bDemander)
{
    const QString sTag = QStringLiteral("Lib_Marqueurs:DelMarqueurs");
    Lib_Public::GestionErreur err(sTag);
    Frm_Main_Editor* f = Frm_Main_Editor::instance();
    if (f == nullptr)
        return;
    if (bDemander &&
        Vb::MsgBox(QStringLiteral("Voulez-vous supprimer l'ensemble des marqueurs ?"),
                   Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, TitrePrincipal()) != Vb::vbYes)
        return;
    // Goes through begin and end lines alike, and must run before the counter is reset because the
    // counter is its upper bound.
    for (int16_t i = 1; i <= PbINbMarqueurs; ++i)
        err.Pas(10, [&] { RetirerLigne(f->ActiveSoundEditor1, i, sTag); });
    PbINbMarqueurs = 0;
    PbINumeroMarqueur = 0;
    err.Pas(20, [&] {
        f->ListeMarqueurs[0]->clear();
        f->ListeMarqueurs[1]->clear();
    });
}

void DelMarqueursSon(int16_t Index)
{
    const QString sTag = QStringLiteral("Lib_Marqueurs:DelMarqueursSon");
    Lib_Public::GestionErreur err(sTag);
    if (Index != 0)
        return;
    Frm_Main_Editor* f = Frm_Main_Editor::instance();
    if (f == nullptr)
        return;
    if (Vb::MsgBox(QStringLiteral("Voulez-vous couper le son compris dans les marqueurs ?"),
                   Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, TitrePrincipal()) != Vb::vbYes)
        return;
    Lib_Public::AfficherFrmMsg(-1, sTag);
    ActiveSoundEditor* c = f->ActiveSoundEditor1;
    // Markers already dealt with (by their begin line): a marker whose lines could not be removed
    // is found again by the next pass and must not cut the sound a second time.
    QSet<int16_t> traites;
    // Each pass cuts the remaining marker that begins last. With markers at 1000-2000 and
    // 5000-6000, cutting the later one first leaves the earlier sound where it was; the other
    // order would move the later sound to 4000-5000, away from the range noted for it.
    for (;;) {
        int32_t meilleurDebut = 0, meilleureFin = 0;
        int16_t meilleur = -1;
        bool trouve = false;
        err.Pas(10, [&] {
            for (int16_t i = 1; i <= PbINbMarqueurs; i += 2) {
                if (traites.contains(i))
                    continue;
                const int32_t p = c->WaveformAnalyzer.VerticalLineGetPosition(i);
                if (p < 0)
                    continue;
                trouve = true;
                const int32_t q = c->WaveformAnalyzer.VerticalLineGetPosition(static_cast<int16_t>(i + 1));
                // The comparison accepts equality because the best begin starts at 0: a strict one
                // would never choose a marker placed at the very start of the sound.
                if (p >= meilleurDebut) {
                    meilleurDebut = p;
                    meilleureFin = q;
                    meilleur = i;
                }
            }
        });
        if (!trouve || meilleur < 0)
            break;
        traites.insert(meilleur);
        const int32_t p = meilleurDebut;
        const int32_t q = meilleureFin;
        if (q <= p) {
            // An end line that is missing (or not after the begin) would make the cut run to the
            // end of the sound: the marker is left uncut.
            Lib_Public::TraceLog(-1, -1, -1,
                                 QStringLiteral("Editor: Cut: Skipped: From ") + QString::number(p) +
                                     QStringLiteral(" to ") + QString::number(q) + QStringLiteral(" ms"));
        } else {
            Lib_Public::TraceLogEncadre(-1, -1, -1,
                                        QStringLiteral("Editor: Cut: Start: From ") + QString::number(p) +
                                            QStringLiteral(" to ") + QString::number(q) +
                                            QStringLiteral(" ms"),
                                        QStringLiteral("="));
            Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("Editor: Cut: Before: DeleteRange"));
            int32_t code = 0;
            err.Pas(20, [&] { code = c->DeleteRange(p, q); });
            if (code != 0) {
                Signaler(code, QStringLiteral("DeleteRange"), sTag);
            } else {
                // Raised only once the edit was accepted, and before the wait below, which lasts
                // as long as the flag stays set.
                PbBEditeurCoupeEnCours = true;
                // The done event clears the flag at once after a failed edit, the reload after a
                // successful one; the wait also ends at shutdown and when the window unloads.
                if (!f->AttendreTantQue([] { return PbBEditeurCoupeEnCours; }))
                    return;
                Lib_Public::AfficherFrmMsg(-1, sTag);
            }
        }
        Lib_Public::TraceLogEncadre(-1, -1, -1, QStringLiteral("Editor: Cut: End"), QStringLiteral("="));
        // The pair goes whether its sound was cut, skipped or refused, and only after its
        // positions have been used. The counter stays as it is, since the search still runs up to
        // it.
        err.Pas(30, [&] {
            RetirerLigne(c, meilleur, sTag);
            RetirerLigne(c, static_cast<int16_t>(meilleur + 1), sTag);
        });
        // The condition holds on its first call and fails on the second, so this wait lasts a
        // single turn before the next search.
        if (!f->AttendreTantQue([n = 0]() mutable { return n++ == 0; }))
            return;
    }
    // False suppresses the question, the operator having already agreed to the cut; the call
    // empties both lists, resets the counters and retries any line still there.
    bool bNon = false;
    DelMarqueurs(bNon);
    Lib_Public::AfficherFrmMsg(0, sTag);
}

}  // namespace Lib_Marqueurs
