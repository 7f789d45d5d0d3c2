// A user's wall on the X display and the JACK fixture server, the sound editor open on A1: Effets >
// VST > "Charger un effet VST..." lists the installed plug-ins, one of which hangs at its start.
// While they are tried the dialog tells how far the trials are and the wall acts on the studio's
// UDP order (A2, heard on a JACK port of the test's own) as fast as ever; the dialog closed before
// their end kills them; the hang, once tried to the end, is kept and the next opening lists at
// once. The list fills a dialog that shows many rows and grows with its size grip.
#include <chrono>
#include <csignal>
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSizeGrip>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "ParcoursX11.h"
#include "platform/player/PlayerMedia.h"
#include "support/PlugInsEssai.h"
#include "support/ProgrammeReel.h"

namespace {

using namespace entree_x11;
using namespace parcours_x11;

// The level of A2's sound, steady on both channels.
constexpr float kNiveau = 0.5f;
// From an order's datagram to its sound on the sound card, on a wall that is not held up: the
// JACK fixture's periods and the wall's start of a cart take a small share of it.
constexpr int kDelaiOrdreMs = 1000;

// The process ids the plug-in that hangs wrote, one per trial of it.
QList<QByteArray> essaisBloque(const QString& trace)
{
    QList<QByteArray> ids;
    QFile f(trace);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& id : f.readAll().split('\n'))
            if (!id.isEmpty())
                ids << id;
    return ids;
}

}  // namespace

TEST(ParcoursEssaisPlugIns, TheWallPlaysWhilePluginsAreTriedAndAHangIsTriedOnce)
{
    MurEnRegie plateau;
    ASSERT_NO_FATAL_FAILURE(plateau.preparer());
    const QTemporaryDir& maison = plateau.maison;
    // No trial found yet: every plug-in is tried at the first opening.
    qputenv("XDG_CACHE_HOME", maison.filePath(QStringLiteral("cache")).toUtf8());
    const QString cache = maison.filePath(QStringLiteral("cache/KX7_Trelvin/essais-lv2.txt"));
    UtiliserLv2EssaiEtBloque();
    const QString trace = maison.filePath(QStringLiteral("bloque.txt"));
    qputenv("KX7_ESSAI_BLOQUE", trace.toUtf8());

    const QString& documents = plateau.documents;
    const QString& ton = plateau.ton;
    const QString& niveau = plateau.niveau;
    // Stereo: the plug-ins' commands refuse a mono sound before their list.
    ASSERT_TRUE(player_test::makeSine(ton, 8, {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    ASSERT_TRUE(player_test::makeLevel(niveau, kNiveau, 60));
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_00.txt"),
                          banque({{"00", ton, "8000"}, {"01", niveau, "8000"}}));

    ASSERT_NO_FATAL_FAILURE(plateau.demarrer("kx7essais"));
    ASSERT_NO_FATAL_FAILURE(plateau.ouvrirEditeur());
    Frm_Main_Editor* w = plateau.w;
    ASSERT_GT(plateau.c->SoundDuration(), 0);
    auto& lecteur = plateau.lecteur;

    // Effets > VST > "Charger un effet VST...", then `pendant` with the dialog while it is up; true
    // once the command has ended.
    const auto ouvrirListe = [&](const std::function<void(QDialog*)>& pendant) {
        bool vu = false;
        QTimer guet;
        guet.setInterval(50);
        QObject::connect(&guet, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || d->objectName() != QStringLiteral("ChoixPlugInVst") || !d->windowHandle() ||
                !d->windowHandle()->isExposed())
                return;
            guet.stop();
            pomper(100);
            pendant(d);
            vu = true;
        });
        guet.start();
        EXPECT_TRUE(choisirChargerVst(w));
        const bool fini = attendre([&] { return vu && QApplication::activeModalWidget() == nullptr; }, 90000);
        if (!fini)
            ADD_FAILURE() << "dialog seen " << vu << "; " << etatClavier().toStdString();
        return fini;
    };
    const auto abandonner = [](QDialog* d) {
        cliquer(centre(d->findChild<QPushButton*>(QStringLiteral("CommandCancel"))));
        EXPECT_TRUE(attendre([&] { return !d->isVisible(); }));
    };
    const auto enCours = [](QDialog* d) {
        auto* etat = d->findChild<QLabel*>(QStringLiteral("EtatEssais"));
        auto* avance = d->findChild<QProgressBar*>(QStringLiteral("AvanceEssais"));
        return etat != nullptr && avance != nullptr && avance->isVisible() &&
               etat->text().startsWith(QStringLiteral("Essai des effets installés : "));
    };
    const QString images = QCoreApplication::applicationDirPath();

    // First opening, closed while the plug-in that hangs is tried: its trial ends with the dialog.
    ASSERT_TRUE(ouvrirListe([&](QDialog* d) {
        EXPECT_TRUE(attendre([&] { return essaisBloque(trace).size() == 1; }, 20000));
        EXPECT_TRUE(enCours(d));
        d->grab().save(images + QStringLiteral("/essais_en_cours.png"));
        abandonner(d);
    }));
    ASSERT_EQ(essaisBloque(trace).size(), 1);
    const pid_t essai = static_cast<pid_t>(essaisBloque(trace).first().toLongLong());
    EXPECT_TRUE(attendre([&] { return ::kill(essai, 0) != 0; }, 3000)) << "the trial still runs";

    // Second opening: the hang is tried again, to the end of its bound. Meanwhile the studio
    // fires A2, heard within the usual delay.
    // The studio fires A2 once the plug-in that hangs has started its second trial.
    Regie regie(
        lecteur, plateau.port, [trace] { return essaisBloque(trace).size() >= 2; },
        std::chrono::seconds(borne(40000) / 1000), kNiveau / 2, std::chrono::seconds(40));
    ASSERT_TRUE(ouvrirListe([&](QDialog* d) {
        EXPECT_TRUE(enCours(d));
        EXPECT_TRUE(attendre([&] { return regie.envoye(); }, 20000));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("CommandOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(attendre([&] { return ok->isEnabled(); }, 40000));
        auto* liste = d->findChild<QListWidget*>(QStringLiteral("ListePlugIns"));
        ASSERT_NE(liste, nullptr);
        EXPECT_EQ(liste->findItems(QStringLiteral("KX7 Gain Stereo"), Qt::MatchExactly).size(), 1);
        EXPECT_TRUE(liste->findItems(QStringLiteral("KX7 Bloque"), Qt::MatchExactly).isEmpty());
        EXPECT_TRUE(liste->findItems(QStringLiteral("KX7 Plantage"), Qt::MatchExactly).isEmpty());
        pomper(200);
        d->grab().save(images + QStringLiteral("/essais_liste.png"));

        // Room for many rows, and more once the dialog is pulled taller by its size grip.
        const int ligne = liste->sizeHintForRow(0);
        ASSERT_GT(ligne, 0);
        EXPECT_GE(liste->viewport()->height() / ligne, 25);
        auto* poignee = d->findChild<QSizeGrip*>();
        ASSERT_NE(poignee, nullptr);
        const int hauteurListe = liste->height();
        const int largeur = d->width();
        const QPoint depart = centre(poignee);
        glisser(depart, depart + QPoint(120, 150));
        EXPECT_TRUE(attendre([&] { return liste->height() >= hauteurListe + 100; }, 3000))
            << liste->height() << " " << hauteurListe;
        EXPECT_GE(d->width(), largeur + 80);
        abandonner(d);
    }));
    const int delai = regie.delaiMs();
    EXPECT_GE(delai, 0) << "the order was never heard";
    EXPECT_LT(delai, kDelaiOrdreMs);
    EXPECT_EQ(essaisBloque(trace).size(), 2);
    // Kept, as a crash is.
    {
        QFile f(cache);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString kept = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(kept.contains(QStringLiteral("\nurn:kx7:test:hang\t") + DossierLv2Bloque()));
        EXPECT_TRUE(kept.contains(QStringLiteral("\til ne répond plus à l'essai\n")));
    }

    // Third opening: the list at once, the plug-in that hangs not tried again.
    ASSERT_TRUE(ouvrirListe([&](QDialog* d) {
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("CommandOK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(attendre([&] { return ok->isEnabled(); }, 3000));
        abandonner(d);
    }));
    EXPECT_EQ(essaisBloque(trace).size(), 2);

    plateau.fermer();
}
