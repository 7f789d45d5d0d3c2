// The chrono of a cart and of a playlist slot, read on the label as it is drawn: a time of a hundred
// minutes or more shows whole inside its box, none of its digits cut at the box's edge.
#include <QDataStream>
#include <QFile>

#include "carts/LabelChrono.h"
#include "common/TextFile.h"
#include "playlist/ListeFixture.h"
#include "support/TexteDessine.h"

namespace {

// The text pixels of the drawn label, the runs of columns that hold them (one run per glyph, as
// long as the glyphs do not touch), and whether one lies in the first or last column.
struct Encre {
    int pixels = 0;
    int runs = 0;
    bool coupee = false;
};

Encre encre(const QLabel* label)
{
    const QImage image = const_cast<QLabel*>(label)->grab().toImage();
    const QColor couleur = label->palette().color(label->foregroundRole());
    Encre e;
    bool avant = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool colonne =
            TexteDessine::pixelsDeCouleur(image, QRect(x, 0, 1, image.height()), couleur) > 0 && [&] {
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixelColor(x, y).alpha() > 128)
                        return true;
                return false;
            }();
        if (colonne)
            e.pixels += TexteDessine::pixelsDeCouleur(image, QRect(x, 0, 1, image.height()), couleur);
        if (colonne && !avant)
            ++e.runs;
        if (colonne && (x == 0 || x == image.width() - 1))
            e.coupee = true;
        avant = colonne;
    }
    return e;
}

}  // namespace

class LabelChronoTest : public ListeTest {};

TEST_F(LabelChronoTest, TwoHourSoundShowsItsWholeTimeOnTheCartAndOnTheSlot)
{
    fermerBase();
    Frm_Main* m = fenetre();
    // A sound of two hours, silent, in a file that takes no room: a header, then a hole.
    const QString wav = son(QStringLiteral("long.wav"), 0);
    {
        constexpr quint32 octets = 7200u * 8000u * 2u;
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QDataStream s(&f);
        s.setByteOrder(QDataStream::LittleEndian);
        s.writeRawData("RIFF", 4);
        s << static_cast<quint32>(36 + octets);
        s.writeRawData("WAVEfmt ", 8);
        s << quint32{16} << quint16{1} << quint16{1} << quint32{8000} << quint32{16000} << quint16{2}
          << quint16{16};
        s.writeRawData("data", 4);
        s << octets;
        f.close();
        ASSERT_TRUE(f.resize(44 + octets));
    }
    const QString deuxSecondes = son(QStringLiteral("court.wav"), 2000);
    // A bank written by a station where the sound lasts two hours: its play time is 120 minutes.
    ecrire(DossierBanques + QStringLiteral("Banque_03.txt"),
           TextFile::encodeLines(
               {QStringLiteral("00:File.Sound=") + wav, QStringLiteral("00:SongLib=Deux heures"),
                QStringLiteral("00:SoundDuration=7200000"), QStringLiteral("00:PlayDuration=7200000"),
                QStringLiteral("00:Fin=1"), QStringLiteral("01:File.Sound=") + deuxSecondes,
                QStringLiteral("01:SongLib=Court"), QStringLiteral("01:SoundDuration=2000"),
                QStringLiteral("01:PlayDuration=2000"), QStringLiteral("01:Fin=1")}));
    bool abandon = true;
    m->GestionDesBanques(0, 3, abandon, 0, -1);
    moteur::pomper();
    ASSERT_EQ(moteur::statut(0), QStringLiteral("1"));
    FrmListeDiffusion::Load();
    TypeCartouche slot = fiche(QStringLiteral("l.wav"), 2000, QStringLiteral("Deux heures"));
    // The slot plays the same two-hour sound: a record that merely claimed it would be set right
    // to the file's own length as soon as the player has read it.
    slot.File.Sound = wav;
    slot.SoundDuration = 7200000;
    slot.PlayDuration = 7200000;
    CartouchesLD[2] = slot;
    liste()->ChargerLD(2);
    moteur::pomper();
    ASSERT_EQ(statutLD(2), QStringLiteral("1"));

    struct Cas {
        const char* nom;
        const QLabel* chrono;
        const char* texte;
        int glyphes;
    };
    const Cas cas[] = {
        {"cart A1", m->LabelCartoucheChrono[0], "120:00", 6},
        {"cart A2", m->LabelCartoucheChrono[1], "0:02", 4},
        {"slot A3", liste()->LabelCartoucheChrono[2], "120:00", 6},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_EQ(c.chrono->text(), QString::fromLatin1(c.texte));
        ASSERT_FALSE(c.chrono->isHidden());
        const Encre e = encre(c.chrono);
        // "1", "2", "0", ":", "0", "0": every glyph drawn, none cut at the box's edge.
        EXPECT_EQ(e.runs, c.glyphes);
        EXPECT_FALSE(e.coupee);
        // On the panel as drawn nothing covers it: the waveform beside it leaves its pixels (all but
        // the edges that blend with another ground).
        QWidget* panneau = c.chrono->parentWidget();
        const QColor couleur = c.chrono->palette().color(c.chrono->foregroundRole());
        const int surPanneau = TexteDessine::pixelsDeCouleur(panneau->grab().toImage(),
                                                             TexteDessine::place(c.chrono, panneau), couleur);
        EXPECT_GE(surPanneau, e.pixels * 9 / 10);
    }
    // A time that fits is drawn at the design's size, a longer one smaller; the label keeps the
    // design's font either way.
    const auto* court = qobject_cast<const LabelChrono*>(m->LabelCartoucheChrono[1]);
    const auto* long_ = qobject_cast<const LabelChrono*>(m->LabelCartoucheChrono[0]);
    ASSERT_TRUE(court && long_);
    EXPECT_EQ(court->policeDessinee().pointSizeF(), 36);
    EXPECT_LT(long_->policeDessinee().pointSizeF(), 36);
    EXPECT_EQ(long_->font().pointSizeF(), 36);
}
