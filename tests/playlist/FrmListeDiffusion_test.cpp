// The playlist window's life cycle: its look on a bank without a playlist, the close box and the
// toolbar, keys handed to the wall, the bank change around it, and the close, bank change or
// shutdown that arrive while it waits inside a read.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ListeFixture.h"
#include "support/TexteDessine.h"

namespace {

// Installs a box hook for its lifetime: the action runs while the box is "open", then OK.
class PendantBoite {
public:
    explicit PendantBoite(std::function<void()> action)
    {
        precedent_ = Vb::SetBoxHook([action](const Vb::BoxRequest&) {
            action();
            return Vb::BoxAnswer{};
        });
    }
    ~PendantBoite() { Vb::SetBoxHook(precedent_); }

private:
    Vb::BoxHook precedent_;
};

}  // namespace

TEST_F(ListeTest, Load_OnABankWithoutPlaylistShowsTwentyFourEmptySlots)
{
    FrmListeDiffusion::Afficher();
    FrmListeDiffusion* f = liste();
    ASSERT_TRUE(PbBFrmListeDiffusionOuverte);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Liste de Diffusion"));
    EXPECT_EQ(f->size(), QSize(374, 654));
    EXPECT_EQ(f->parentWidget(), fenetre());
    ASSERT_EQ(f->OngletsLD->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f->OngletsLD->tabText(i), QString(QChar(u'A' + i)));
    EXPECT_EQ(f->CurrentTab(), 0);
    for (int n = 0; n < 24; ++n) {
        SCOPED_TRACE(n);
        const auto k = static_cast<size_t>(n);
        EXPECT_EQ(statutLD(n), QStringLiteral("0"));
        EXPECT_EQ(f->PictureCartouche[k]->y(), 28 + 104 * (n % 6));
        EXPECT_EQ(f->PictureCartouche[k]->isHidden(), n >= 6);
        EXPECT_FALSE(f->SftButtonNoCartouche[k]->isEnabled());
        EXPECT_FALSE(f->SftButtonNoCartouche[k]->isChecked());
        EXPECT_EQ(f->SftButtonNoCartouche[k]->toolTip(), QStringLiteral("Editer le son..."));
        EXPECT_EQ(f->LabelCartoucheChrono[k]->text(), QStringLiteral("00:00"));
        for (QWidget* w :
             {static_cast<QWidget*>(f->LabelCartoucheTitre[k]),
              static_cast<QWidget*>(f->LabelCartoucheArtiste[k]),
              static_cast<QWidget*>(f->LabelCartoucheChrono[k]),
              static_cast<QWidget*>(f->PictureBMPCartouche[k]), static_cast<QWidget*>(f->ImagePochette[k])})
            EXPECT_TRUE(w->isHidden());
    }
    // Every tab can be selected and shows its six slots.
    f->setCurrentTab(2);
    EXPECT_FALSE(f->PictureCartouche[12]->isHidden());
    EXPECT_TRUE(f->PictureCartouche[0]->isHidden());
}

TEST_F(ListeTest, CloseBox_WritesThePlaylistAndTheToolbarShowsItAgain)
{
    FrmListeDiffusion::Afficher();
    remplir(7, QStringLiteral("s7.wav"), 1000, QStringLiteral("Sept"));
    liste()->close();
    EXPECT_FALSE(PbBFrmListeDiffusionOuverte);
    EXPECT_FALSE(liste()->isVisible());
    EXPECT_TRUE(lire(fichierLD(0)).contains("07:SongLib=Sept\r\n"));
    // Emptying a slot keeps its record; the reload starts from the file.
    CartouchesLD[7].SongLib = QStringLiteral("Autre");
    fenetre()->PushButtonMenu_Click(0);
    EXPECT_TRUE(PbBFrmListeDiffusionOuverte);
    EXPECT_TRUE(liste()->isVisible());
    EXPECT_EQ(statutLD(7), QStringLiteral("1"));
    EXPECT_TRUE(TexteDessine::montre(liste()->PictureCartouche[7], liste()->LabelCartoucheTitre[7],
                                     QStringLiteral("Sept")));
}

TEST_F(ListeTest, Keys_ReachTheWallsDispatcherOnce)
{
    charger(1, fiche(QStringLiteral("c1.wav"), 5000));
    ASSERT_EQ(moteur::statut(1), QStringLiteral("1"));
    FrmListeDiffusion::Afficher();
    QWidget* cible = QApplication::focusWidget();
    if (!cible || cible->window() != liste())
        cible = liste();
    // Ctrl+Alt+B is A2's shortcut in the default table: one start, not a start and a stop.
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(cible, &b);
    moteur::pomper();
    EXPECT_EQ(moteur::statut(1), QStringLiteral("3"));
    fenetre()->Btn_Stop_Click(1, QStringLiteral("Test"));
    moteur::avancer(300);
}

TEST_F(ListeTest, BankChange_WritesTheOldPlaylistAndReadsTheNewOne)
{
    ecrire(fichierLD(0), "03:File.Sound=" + son(QStringLiteral("b0.wav"), 1000).toUtf8() +
                             "\r\n03:SoundDuration=1000\r\n03:Fin=1\r\n");
    ecrire(fichierLD(1), "05:File.Sound=" + son(QStringLiteral("b1.wav"), 1000).toUtf8() +
                             "\r\n05:SoundDuration=1000\r\n05:Fin=1\r\n");
    FrmListeDiffusion::Afficher();
    ASSERT_EQ(statutLD(3), QStringLiteral("1"));
    // The slot moves before the change: the old bank's file gets it where it is now.
    PbSDragSource = QStringLiteral("L:3");
    liste()->SwapLD(4);
    moteur::pomper();

    fenetre()->MnuBanqueLoad_Click(1);
    moteur::pomper();
    ASSERT_EQ(NoBanqueCourante, 1);
    EXPECT_TRUE(PbBFrmListeDiffusionOuverte);
    EXPECT_TRUE(liste()->isVisible());
    EXPECT_TRUE(lire(fichierLD(0)).startsWith("04:File.Sound="));
    EXPECT_EQ(statutLD(4), QStringLiteral("0"));
    EXPECT_EQ(statutLD(5), QStringLiteral("1"));

    // Refused because a cart plays: nothing written, nothing read.
    charger(0, fiche(QStringLiteral("c0.wav"), 5000));
    jouer(0);
    QFile::remove(fichierLD(1));
    BoxScript boites;
    fenetre()->MnuBanqueLoad_Click(2);
    EXPECT_EQ(NoBanqueCourante, 1);
    EXPECT_FALSE(QFile::exists(fichierLD(1)));
    EXPECT_EQ(statutLD(5), QStringLiteral("1"));
    fenetre()->Btn_Stop_Click(0, QStringLiteral("Test"));
    moteur::avancer(300);

    // A closed window stays closed through a change.
    liste()->close();
    fenetre()->MnuBanqueLoad_Click(0);
    moteur::pomper();
    EXPECT_EQ(NoBanqueCourante, 0);
    EXPECT_FALSE(PbBFrmListeDiffusionOuverte);
}

// A bank change and a close asked while the read waits on a box run once the read has returned:
// the old bank's file gets its whole playlist, and the window is never closed under the read.
TEST_F(ListeTest, CloseAndBankChangeDuringARead_WaitForItsEnd)
{
    ecrire(fichierLD(0),
           "00:SongId=ZZZZZZZZ\r\n00:Fin=1\r\n01:File.Sound=" + son(QStringLiteral("r.wav"), 1000).toUtf8() +
               "\r\n01:SoundDuration=1000\r\n01:Fin=1\r\n");
    bool ouverte = false;
    int16_t banque = -1;
    {
        PendantBoite boite([&] {
            fenetre()->MnuBanqueLoad_Click(2);
            liste()->close();
            ouverte = PbBFrmListeDiffusionOuverte;
            banque = NoBanqueCourante;
        });
        // On screen, as when the bank menu reloads it.
        liste()->show();
        FrmListeDiffusion::Load();
        EXPECT_TRUE(ouverte);
        EXPECT_EQ(banque, 0);
        EXPECT_EQ(statutLD(1), QStringLiteral("1"));
        for (int i = 0; i < 1000 && (NoBanqueCourante != 2 || PbBFrmListeDiffusionOuverte); ++i)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(NoBanqueCourante, 2);
    EXPECT_FALSE(PbBFrmListeDiffusionOuverte);
    EXPECT_TRUE(lire(fichierLD(0)).startsWith("01:File.Sound="));
}

// The shutdown cannot wait: a write asked while the read still runs keeps the old file.
TEST_F(ListeTest, ShutdownDuringARead_KeepsTheOldFile)
{
    const QByteArray avant =
        "00:SongId=ZZZZZZZZ\r\n00:Fin=1\r\n05:SongLib=x\r\n05:File.Sound=/absent.wav\r\n";
    ecrire(fichierLD(0), avant);
    {
        PendantBoite boite([&] {
            PbBQuitterApplication = true;
            FrmListeDiffusion::Unload();
        });
        FrmListeDiffusion::Load();
    }
    PbBQuitterApplication = false;
    EXPECT_FALSE(PbBFrmListeDiffusionOuverte);
    EXPECT_EQ(lire(fichierLD(0)), avant);
    EXPECT_EQ(compterTraces(QStringLiteral("Playlist 00: not saved")), 1);
}
