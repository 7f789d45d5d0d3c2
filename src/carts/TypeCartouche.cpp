/*
 * Holds the shared cart records, keeps the times of a record consistent, and turns records into
 * the text lines of a bank file and back. FusionPointeurs fills a record from database cue points
 * and DureeSonReelle later corrects its length; both finish by recomputing PlayDuration, and both
 * rely on the SoundDuration already in the record. For bank files, LignesCartouche writes a record
 * out, while DecouperLigne cuts a line, Nature classifies its key and AppliquerValeur stores its
 * value. Writer and reader walk the same two tables of keys and member pointers, so a key added
 * there is written, recognised and stored alike.
 */
#include "carts/TypeCartouche.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/VbNumber.h"
#include "database/Lib_Trelvin.h"

std::array<TypeCartouche, 24> Cartouches{};
std::array<TypeCartouche, 24> CartouchesLD{};
std::array<TypeCartouche, 2> CartouchesVideo{};

bool EstMorceauBase(const TypeCartouche& cartouche)
{
    return !cartouche.SongId.trimmed().isEmpty();
}

bool ContientUnSon(const TypeCartouche& cartouche)
{
    return EstMorceauBase(cartouche) || !cartouche.File.Sound.trimmed().isEmpty();
}

QString TexteLargeurFixe(const QString& sTexte, int nLargeur)
{
    return sTexte.leftJustified(nLargeur, u' ', true);
}

namespace {

// The start-next point a title without fade-out and start-next points gets: just before its end.
int32_t StartNextFinDuSon(int32_t lSoundDuration)
{
    // Clamped at 0 so that a sound shorter than 100 ms gets no negative point: 60 ms gives 0,
    // 180000 ms gives 179900.
    return std::max<int32_t>(lSoundDuration - 100, 0);
}

// A combined point takes the place of both end points: it is passed as the fade-out point with a
// start-next of 0. Run this only once the record's points are final, since the branch depends on
// FadeOutAndStartNextPosition.
void CalculerPlayDuration(TypeCartouche& c)
{
    if (c.FadeOutAndStartNextPosition != 0)
        c.PlayDuration = Lib_Trelvin::DeterminePlayDurationCheckPtx(
            c.SoundDuration, 0, c.FadeOutAndStartNextPosition, c.FadeInPosition, c.FadeInDuration);
    else
        c.PlayDuration = Lib_Trelvin::DeterminePlayDurationCheckPtx(
            c.SoundDuration, c.StartNextPosition, c.FadeOutPosition, c.FadeInPosition, c.FadeInDuration);
}

}  // namespace

bool DureeSonReelle(TypeCartouche& c, int32_t lDuree)
{
    if (lDuree <= 0 || lDuree == c.SoundDuration)
        return false;
    // Must be tested before SoundDuration is overwritten, because the old length is what shows
    // that the start-next point merely stood for the end. With 180000 ms, no fade-out and a
    // start-next of 179900, a real length of 185000 moves the point to 184900; a start-next of
    // 170000 would stay.
    const bool startNextDeLaFin = c.FadeOutPosition == 0 && c.FadeOutAndStartNextPosition == 0 &&
                                  c.StartNextPosition == StartNextFinDuSon(c.SoundDuration);
    c.SoundDuration = lDuree;
    if (startNextDeLaFin)
        c.StartNextPosition = StartNextFinDuSon(lDuree);
    CalculerPlayDuration(c);
    return true;
}

void FusionPointeurs(TypeCartouche& c, const TypePointeursMorceau& p)
{
    int32_t startNext = p.StartNextPosition;
    // Without any end point the next cart starts just before the end of the sound.
    if (p.FadeOutPosition == 0 && startNext == 0)
        startNext = StartNextFinDuSon(c.SoundDuration);
    c.FadeInPosition = p.FadeInPosition;
    c.FadeInDuration = p.FadeInDuration;
    c.FadeOutPosition = p.FadeOutPosition;
    c.FadeOutDuration = p.FadeOutDuration;
    c.IntroPosition = p.IntroPosition;
    c.StartNextPosition = startNext;
    c.LoopStartPosition = p.LoopStartPosition;
    c.LoopEndPosition = p.LoopEndPosition;
    c.HookStartPosition = p.HookStartPosition;
    c.HookEndPosition = p.HookEndPosition;
    c.Level = p.Level;
    // Cleared before the gap is tested, so a record that held a combined point from an earlier
    // title does not carry it into this one, where CalculerPlayDuration would prefer it.
    c.FadeOutPositionSaved = 0;
    c.StartNextPositionSaved = 0;
    c.FadeOutAndStartNextPosition = 0;
    // Widened to 64 bits so the subtraction cannot overflow. The order of the two points does not
    // matter: fade-out 200000 and start-next 200100 give -100, which merges them into 200000,
    // whereas a gap of exactly 128 leaves them separate.
    const int64_t ecart = static_cast<int64_t>(c.FadeOutPosition) - c.StartNextPosition;
    if (std::llabs(ecart) < kEcartFusionPointeurs) {
        // Both values are saved before the separate points are zeroed below; afterwards the
        // start-next value survives only in its saved field.
        c.FadeOutPositionSaved = c.FadeOutPosition;
        c.StartNextPositionSaved = c.StartNextPosition;
        c.FadeOutAndStartNextPosition = c.FadeOutPosition;
        c.FadeOutPosition = 0;
        c.StartNextPosition = 0;
    }
    CalculerPlayDuration(c);
}

namespace FichierBanque {

namespace {

// Exactly one of the two member pointers is set in each row: champ for a text of the record
// itself, fichier for a path inside its File. texte() depends on this, as it uses fichier whenever
// champ is null.
struct ChampTexte {
    const char* cle;
    QString TypeCartouche::*champ;
    QString TypeFichiersCartouche::*fichier;
};

// Rows 2 to 9 of the writer's order.
const ChampTexte kTextes[] = {
    {"File.Sound", nullptr, &TypeFichiersCartouche::Sound},
    {"File.SoundImage", nullptr, &TypeFichiersCartouche::SoundImage},
    {"File.Spectre", nullptr, &TypeFichiersCartouche::Spectre},
    {"File.SpectreBMP", nullptr, &TypeFichiersCartouche::SpectreBMP},
    {"File.Video", nullptr, &TypeFichiersCartouche::Video},
    {"File.VideoImage", nullptr, &TypeFichiersCartouche::VideoImage},
    {"SongLib", &TypeCartouche::SongLib, nullptr},
    {"ArtistLib", &TypeCartouche::ArtistLib, nullptr},
};

struct ChampTemps {
    const char* cle;
    int32_t TypeCartouche::*champ;
};

// Rows 10 to 23.
const ChampTemps kTemps[] = {
    {"SoundDuration", &TypeCartouche::SoundDuration},
    {"VideoDuration", &TypeCartouche::VideoDuration},
    {"PlayDuration", &TypeCartouche::PlayDuration},
    {"FadeInPosition", &TypeCartouche::FadeInPosition},
    {"FadeInDuration", &TypeCartouche::FadeInDuration},
    {"FadeOutPosition", &TypeCartouche::FadeOutPosition},
    {"FadeOutDuration", &TypeCartouche::FadeOutDuration},
    {"IntroPosition", &TypeCartouche::IntroPosition},
    {"StartNextPosition", &TypeCartouche::StartNextPosition},
    {"FadeOutAndStartNextPosition", &TypeCartouche::FadeOutAndStartNextPosition},
    {"LoopStartPosition", &TypeCartouche::LoopStartPosition},
    {"LoopEndPosition", &TypeCartouche::LoopEndPosition},
    {"HookStartPosition", &TypeCartouche::HookStartPosition},
    {"HookEndPosition", &TypeCartouche::HookEndPosition},
};

QString& texte(TypeCartouche& c, const ChampTexte& t)
{
    return t.champ ? c.*(t.champ) : c.File.*(t.fichier);
}

const QString& texte(const TypeCartouche& c, const ChampTexte& t)
{
    return t.champ ? c.*(t.champ) : c.File.*(t.fichier);
}

// Two digits and a colon fill the first three characters, which is why DecouperLigne takes the key
// from the fourth.
QString prefixe(int16_t nCartouche)
{
    return Lib_Public::N2S(nCartouche, 2, 0, QStringLiteral("0")) + u':';
}

QString bouton(bool bas)
{
    return bas ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

QString NomFichier(int16_t nBanque)
{
    return DossierBanques + QStringLiteral("Banque_") + Lib_Public::N2S(nBanque, 2, 0, QStringLiteral("0")) +
           QStringLiteral(".txt");
}

QString TexteLevel(float sgLevel)
{
    QString s = QString::number(static_cast<double>(sgLevel), 'g', 7);
    // Qt writes the exponent with a small e, while the file's form has a capital: 0.00001 comes
    // out as 1E-05.
    s.replace(u'e', u'E');
    if (s == QStringLiteral("-0"))
        s = QStringLiteral("0");
    return s;
}

QString SansControles(const QString& sTexte)
{
    QString propre;
    propre.reserve(sTexte.size());
    // The whole Unicode control category is dropped, so tabs go too, unlike in SansFinsDeLigne.
    for (QChar ch : sTexte)
        if (ch.category() != QChar::Other_Control)
            propre.append(ch);
    return propre;
}

QString SansFinsDeLigne(const QString& sTexte)
{
    QString propre = sTexte;
    propre.remove(u'\r');
    propre.remove(u'\n');
    return propre;
}

QStringList LignesCartouche(int16_t nCartouche, const TypeCartouche& c, const TypeBoutons& b)
{
    const QString p = prefixe(nCartouche);
    QStringList lignes;
    // The two kinds of cart exclude each other: a database title gets its code padded or cut to 8
    // characters and none of the table fields, even if they are filled.
    if (EstMorceauBase(c)) {
        lignes << p + QStringLiteral("SongId=") + SansFinsDeLigne(TexteLargeurFixe(c.SongId, 8));
    } else {
        for (const ChampTexte& t : kTextes) {
            const QString valeur = SansFinsDeLigne(texte(c, t));
            // Trimming serves only the test for blank; the value is written with its own leading
            // and trailing blanks.
            if (!valeur.trimmed().isEmpty())
                lignes << p + QLatin1String(t.cle) + u'=' + valeur;
        }
        // A time of 0 is left out because 0 is also the default, so a reader starting from a fresh
        // record ends with the same value.
        for (const ChampTemps& t : kTemps)
            if (c.*(t.champ) != 0)
                lignes << p + QLatin1String(t.cle) + u'=' + QString::number(c.*(t.champ));
    }
    if (c.Level != 0.0f)
        lignes << p + QStringLiteral("Level=") + TexteLevel(c.Level);
    lignes << p + QStringLiteral("Fin=1");
    lignes << p + QStringLiteral("BtnLink=") + bouton(b.Link);
    lignes << p + QStringLiteral("BtnLoop=") + bouton(b.Loop);
    lignes << p + QStringLiteral("BtnHook=") + bouton(b.Hook);
    lignes << p + QStringLiteral("BtnIntro=") + bouton(b.Intro);
    lignes << p + QStringLiteral("BtnPtxOff=") + bouton(b.PtxOff);
    return lignes;
}

bool DecouperLigne(const QString& sLigne, TypeLigne& ligne)
{
    // Positions counted from 1 as the file's description has them: the key starts at the fourth
    // character, whatever the third one is.
    const qsizetype p = sLigne.indexOf(u'=') + 1;
    // p is the 1-based place of the first equals sign, or 0 without one, so this single test
    // rejects both a missing sign and an empty key. For "05:Level=-2.5", p is 9: the key is the 5
    // characters from index 3, and the value starts at index 9.
    if (p <= 4)
        return false;
    const std::optional<int32_t> n = Vb::CLng(Vb::Val(sLigne.left(2)));
    ligne.Cartouche = n.value_or(-1);
    ligne.Cle = sLigne.mid(3, p - 4);
    // Only the first equals sign separates, so a file path containing another one is kept whole.
    ligne.Valeur = sLigne.mid(p);
    return true;
}

bool LignesReconnues(const QStringList& lignes)
{
    bool vide = true;
    TypeLigne ligne;
    for (const QString& texte : lignes) {
        if (texte.trimmed().isEmpty())
            continue;
        vide = false;
        // The key is looked at only when the cut succeeded; otherwise ligne would still hold the
        // parts of an earlier line.
        if (DecouperLigne(texte, ligne) && Nature(ligne.Cle) != NatureCle::Inconnue)
            return true;
    }
    // Reached when no known key was found: still true if every line was blank or the list was
    // empty, false once any line had text.
    return vide;
}

NatureCle Nature(const QString& sCle)
{
    if (sCle == QLatin1String("Fin"))
        return NatureCle::Fin;
    if (sCle == QLatin1String("SongId"))
        return NatureCle::SongId;
    if (sCle == QLatin1String("Level"))
        return NatureCle::Level;
    if (sCle == QLatin1String("BtnLink"))
        return NatureCle::BtnLink;
    if (sCle == QLatin1String("BtnLoop"))
        return NatureCle::BtnLoop;
    if (sCle == QLatin1String("BtnHook"))
        return NatureCle::BtnHook;
    if (sCle == QLatin1String("BtnIntro"))
        return NatureCle::BtnIntro;
    if (sCle == QLatin1String("BtnPtxOff"))
        return NatureCle::BtnPtxOff;
    // Table keys are matched last, but the order has no effect because no table key equals one of
    // the fixed names above.
    for (const ChampTexte& t : kTextes)
        if (sCle == QLatin1String(t.cle))
            return NatureCle::Texte;
    for (const ChampTemps& t : kTemps)
        if (sCle == QLatin1String(t.cle))
            return NatureCle::Temps;
    return NatureCle::Inconnue;
}

// SongId, Fin and the button keys fall through to the final false, so a caller has to handle them
// itself, guided by Nature.
bool AppliquerValeur(TypeCartouche& c, const QString& sCle, const QString& sValeur)
{
    for (const ChampTexte& t : kTextes) {
        if (sCle == QLatin1String(t.cle)) {
            texte(c, t) = sValeur;
            return true;
        }
    }
    for (const ChampTemps& t : kTemps) {
        if (sCle == QLatin1String(t.cle)) {
            bool ok = true;
            const std::optional<int32_t> n = Vb::CLng(Vb::Val(sValeur, &ok));
            // The field is written only after both conversions succeeded, so a refused number
            // leaves the earlier time in place.
            if (!ok || !n)
                return false;
            c.*(t.champ) = *n;
            return true;
        }
    }
    if (sCle == QLatin1String("Level")) {
        bool ok = true;
        const double v = Vb::Val(sValeur, &ok);
        // Checked as a double before narrowing, since a value beyond the float range must not
        // reach the cast: 1E39 is refused because a float ends near 3.4E38. No check is made here
        // against the -100 to 0 range of a level.
        if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
            return false;
        c.Level = static_cast<float>(v);
        return true;
    }
    return false;
}

}  // namespace FichierBanque
