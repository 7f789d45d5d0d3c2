/*
 * Holds the part of the wall that works without its window: the registered instance, the questions
 * asked of it through installed functions, the carts' status texts, and the handling of bank texts
 * that Windows-1252 cannot hold. The window installs its factory and rules through the Set
 * functions; until then the questions answer false and no wall is made on demand. For bank lines,
 * one scan finds the texts concerned, and AvisTextesUtf8 turns its results into trace lines and a
 * notice. Nothing here locks the shared state, which relies on the single-thread rule of the
 * header.
 */
#include "carts/MurCartouches.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/Lib_Public.h"
#include "common/TextFile.h"
#include "common/VbNumber.h"
#include "common/Win1252.h"

// The music database's base and station and the station range: the main window sets them, the
// database's sound lookups and the network's notices read them.
int16_t BaseCourante = 0;
int16_t StationCourante = 1;
int16_t PbINoPremiereStation = 1;
int16_t PbINbStation = 1;

namespace {

// Not owned: nothing here deletes the wall, so whoever destroys it has to register null or another
// wall.
MurCartouches* g_mur = nullptr;

// A static inside a function is made at its first use, so a factory can be installed even while
// other files' globals are still being initialised. The two accessors below work the same way.
MurCartouches::Fabrique& fabrique()
{
    static MurCartouches::Fabrique f;
    return f;
}

std::function<bool(const QString&)>& regleEntrees()
{
    static std::function<bool(const QString&)> r;
    return r;
}

// Either function may be empty, which reads as "not under way".
struct EtatsFin {
    std::function<bool()> fermeture;
    std::function<bool()> quitter;
};

EtatsFin& etatsFin()
{
    static EtatsFin e;
    return e;
}

}  // namespace

bool MurCartouches::EntreeRefusee(const QString& sEntree)
{
    // The first test is needed because calling an empty std::function throws.
    return regleEntrees() && regleEntrees()(sEntree);
}

void MurCartouches::SetRegleEntrees(std::function<bool(const QString&)> regle)
{
    regleEntrees() = std::move(regle);
}

bool MurCartouches::FermetureEnCours()
{
    return etatsFin().fermeture && etatsFin().fermeture();
}

bool MurCartouches::QuitterEnCours()
{
    return etatsFin().quitter && etatsFin().quitter();
}

void MurCartouches::SetEtatsFin(std::function<bool()> fermeture, std::function<bool()> quitter)
{
    // Both are replaced together: passing an empty function removes the earlier one.
    etatsFin() = EtatsFin{std::move(fermeture), std::move(quitter)};
}

void MurCartouches::TracerPendantFermeture(const QString& sTexte, bool bIncident, int16_t nCode1)
{
    Lib_Public::TraceLogPendantFermeture(sTexte, bIncident, nCode1);
}

int32_t MurCartouches::ValeursEnergie(int32_t lMs)
{
    // Halves go to the even count under the default rounding mode: 36 ms is 1.5 and gives 2, 60 ms
    // is 2.5 and also gives 2.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(lMs) / 24));
}

// For 2400 ms the count is 100, hence 101 values: 0 to 30 over indexes 0..30, 30 up to index 70,
// then down to 0 at index 100. A zero or negative duration gives the single value 0. No value
// exceeds 30, so each fits its byte.
std::vector<uint8_t> MurCartouches::EnveloppeParDefaut(int32_t lSoundDuration)
{
    const int32_t nombre = std::max(ValeursEnergie(lSoundDuration), 0);
    std::vector<uint8_t> energie(static_cast<size_t>(nombre) + 1, 0);
    for (int32_t i = 0; i <= nombre; ++i) {
        int32_t v = 30;
        if (i <= 30)
            v = i;
        else if (i >= nombre - 30)
            v = nombre - i;
        energie[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    return energie;
}

bool MurCartouches::NomTenuParBanque(const QString& sChemin)
{
    // CR and LF exist in Windows-1252, so canEncode accepts them and they need their own tests.
    return Win1252::canEncode(sChemin) && !sChemin.contains(u'\r') && !sChemin.contains(u'\n');
}

QString MurCartouches::MessageNomHorsBanque(const QString& sChemin)
{
    return MessageNomsHorsBanque({sChemin});
}

QString MurCartouches::MessageNomsHorsBanque(const QStringList& sChemins)
{
    return QStringLiteral(
               "Il y a un problème avec le nom de fichier. Veuillez le renommer.\r\n\r\n"
               "Son nom contient des caractères que les fichiers de banque ne peuvent pas "
               "enregistrer:\r\n\r\n") +
           sChemins.join(QStringLiteral("\r\n"));
}

namespace {

// Each cart or slot of the lines with a value Windows-1252 cannot hold under a key of the kind
// asked (a file's name or any other text), with the first such value of its block.
std::vector<MurCartouches::NomHorsBanque> valeursHorsBanque(const QStringList& lignes, bool bNoms)
{
    std::vector<MurCartouches::NomHorsBanque> valeurs;
    for (const QString& ligne : lignes) {
        // In "05:File.Sound=a=b.wav" the first "=" is at 13: the key is the 10 characters from
        // index 3, and the value is all that follows, "a=b.wav". Later "=" signs thus stay in the
        // value.
        const qsizetype egal = ligne.indexOf(u'=');
        // An index of 3 or less covers a line without "=" (-1) and one with an empty key. The
        // comparison with bNoms keeps "File." keys for names and all other keys for texts.
        if (egal <= 3 || ligne.mid(3, egal - 3).startsWith(QLatin1String("File.")) != bNoms ||
            Win1252::canEncode(ligne.mid(egal + 1)))
            continue;
        const std::optional<int32_t> n = Vb::CLng(Vb::Val(ligne.left(2)));
        // A number that does not convert becomes -1, which AvisTextesUtf8 leaves out.
        const auto cartouche = static_cast<int16_t>(n.value_or(-1));
        // Only the first value of a cart is kept, so a title and an artist both at fault give one
        // entry, the one whose line comes first.
        const bool dejaVue = std::any_of(
            valeurs.begin(), valeurs.end(),
            [cartouche](const MurCartouches::NomHorsBanque& v) { return v.Cartouche == cartouche; });
        if (!dejaVue)
            valeurs.push_back({cartouche, ligne.mid(egal + 1)});
    }
    return valeurs;
}

}  // namespace

std::vector<MurCartouches::NomHorsBanque> MurCartouches::NomsHorsBanque(const QStringList& lignes)
{
    return valeursHorsBanque(lignes, true);
}

std::vector<MurCartouches::NomHorsBanque> MurCartouches::TextesHorsBanque(const QStringList& lignes)
{
    return valeursHorsBanque(lignes, false);
}

QString MurCartouches::MessageTextesGardes(const QString& sFichierDe, const QStringList& sCartesEtTextes)
{
    return QStringLiteral("Des titres ou des artistes de ") + sFichierDe +
           QStringLiteral(
               " ont des caractères que les fichiers de banque ne peuvent pas enregistrer en "
               "Windows-1252:\r\n\r\n") +
           sCartesEtTextes.join(QStringLiteral("\r\n")) +
           QStringLiteral(
               "\r\n\r\nIls sont gardés tels quels: leurs lignes sont enregistrées en UTF-8 (les autres "
               "lignes du fichier ne changent pas), et les postes sous Windows ne les afficheront pas "
               "correctement.");
}

// Makes two passes, file names then other texts. A cart with both kinds gets two trace lines, one
// entry in each list of places, and a message of two paragraphs; with neither kind the message
// stays empty.
MurCartouches::AvisUtf8 MurCartouches::AvisTextesUtf8(const QStringList& lignes,
                                                      const QString& sFichier,
                                                      const QString& sFichierDe,
                                                      const std::function<QString(int16_t)>& sPlace)
{
    AvisUtf8 avis;
    QStringList paragraphes;
    for (const bool noms : {true, false}) {
        QStringList places;
        for (const NomHorsBanque& texte : noms ? NomsHorsBanque(lignes) : TextesHorsBanque(lignes)) {
            // Checked before sPlace is called, so that function is given 0..23 only.
            if (texte.Cartouche < 0 || texte.Cartouche > 23)
                continue;
            const QString place = sPlace(texte.Cartouche);
            // The trace has its control characters blanked so that it stays on one line; the
            // notice below shows the text as it is.
            avis.Traces.emplace_back(texte.Cartouche,
                                     place +
                                         (noms ? QStringLiteral(": the file name has characters")
                                               : QStringLiteral(": a title has characters")) +
                                         QStringLiteral(" a Windows-1252 bank file cannot hold: the ") +
                                         sFichier + QStringLiteral(" keeps it in a UTF-8 line ") +
                                         (noms ? QStringLiteral("|File: ") : QStringLiteral("|Text: ")) +
                                         TexteSansControle(texte.Chemin));
            places << place + QStringLiteral(" : ") + texte.Chemin;
        }
        if (!places.isEmpty())
            paragraphes << (noms ? MessageNomsGardes(sFichierDe, places)
                                 : MessageTextesGardes(sFichierDe, places));
        (noms ? avis.PlacesNoms : avis.PlacesTextes) = places;
    }
    avis.Message = paragraphes.join(QStringLiteral("\r\n\r\n"));
    return avis;
}

QString MurCartouches::MessageNomsGardes(const QString& sFichierDe, const QStringList& sCartesEtChemins)
{
    return QStringLiteral("Des fichiers de ") + sFichierDe +
           QStringLiteral(
               " ont un nom que les fichiers de banque ne peuvent pas enregistrer en Windows-1252:\r\n\r\n") +
           sCartesEtChemins.join(QStringLiteral("\r\n")) +
           QStringLiteral(
               "\r\n\r\nLeurs lignes sont gardées telles quelles, en UTF-8 (les autres lignes du fichier ne "
               "changent pas), et les postes sous Windows ne trouveront pas ces fichiers. Veuillez les "
               "renommer.");
}

bool MurCartouches::EcrireLignesBanque(const QString& sFichier, const QStringList& lignes, QString& sRaison)
{
    // Written in Windows-1252 with "?" in its place, a name would come back naming another file
    // or none, and a title would be lost: such a line alone is UTF-8.
    return TextFile::writeLines(sFichier, lignes, &sRaison);
}

QString MurCartouches::TexteSansControle(const QString& sTexte)
{
    QString texte = sTexte;
    for (QChar& c : texte) {
        // The line and paragraph separators are not in the control category, so they are tested by
        // name. Each character is replaced one for one: CR LF becomes two blanks and the length
        // does not change.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return texte;
}

const QString& SignauxMur::CartStatus(int16_t nCartouche) const
{
    // The result is a reference, so the empty answer for a cart outside 0..23 has to outlive the
    // call.
    static const QString vide;
    if (nCartouche < 0 || nCartouche > 23)
        return vide;
    return statuts_[static_cast<size_t>(nCartouche)];
}

void SignauxMur::NoterCartStatus(int16_t nCartouche, const QString& sStatut)
{
    if (nCartouche < 0 || nCartouche > 23)
        return;
    // Stored before the signal, so a directly connected handler that calls CartStatus already
    // reads the new status. The signal goes out even when the text is the same as before.
    statuts_[static_cast<size_t>(nCartouche)] = sStatut;
    emit CartStatusChange(nCartouche, sStatut);
}

// The factory's result is ignored: the new wall has to call Enregistrer itself, or null is
// returned. It must do so before anything it runs asks for instance(), since g_mur would still be
// null and the factory would be entered again.
MurCartouches* MurCartouches::instance()
{
    if (!g_mur && fabrique())
        fabrique()();
    return g_mur;
}

void MurCartouches::Enregistrer(MurCartouches* mur)
{
    // After null is registered, the next instance() makes a new wall if a factory is installed.
    g_mur = mur;
}

void MurCartouches::SetFabrique(Fabrique f)
{
    fabrique() = std::move(f);
}

SignauxMur* MurCartouches::Signaux()
{
    // Made at the first call and never deleted, so the pointer stays valid for connections and
    // emits until the process ends.
    static auto* signaux = new SignauxMur();
    return signaux;
}
