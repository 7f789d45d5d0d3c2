// The wall's place between runs and between stations: a positions file written on a Windows
// station places the wall, and the run saves the places back under each window's name, in the
// same file, as that station reads it. The tests run in order on one program.
#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/WinColor.h"
#include "engine/MoteurFixture.h"
#include "support/Attente.h"
#include "support/MaisonPrivee.h"

namespace {

int g_fins = 0;

// The file as a Windows station leaves it: Windows-1252, CR LF, a size that a fixed window ignores.
const QByteArray kFichierWindows =
    "; Positions du poste r\xe9gie\r\n"
    "[FrmPos]\r\n"
    "Frm_Main_WindowState=0\r\n"
    "Frm_Main_Left=1500\r\n"
    "Frm_Main_Top=750\r\n"
    "Frm_Main_Width=6000\r\n"
    "Frm_Main_Height=4000\r\n";

class Positions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        maison_ = new QTemporaryDir();
        maisonPrivee(maison_->path());
        QDir().mkpath(QFileInfo(fichier()).absolutePath());
        QFile f(fichier());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFichierWindows);
        f.close();
        player::NullAudio::use(moteur::peripheriquesParDefaut());
        Frm_Main::SetFinProcessus([] { ++g_fins; });
        Frm_Main::instance()->Demarrer();
    }

    static QString fichier()
    {
        return maison_->path() +
               QStringLiteral("/Documents/Trelvin/Settings/KX7_Trelvin/KX7_Trelvin_Positions.ini");
    }

    static QTemporaryDir* maison_;
};
QTemporaryDir* Positions::maison_ = nullptr;

}  // namespace

TEST_F(Positions, AWindowsMadeFilePlacesTheWallAndLeavesItsSize)
{
    Frm_Main* m = Frm_Main::instance();
    ASSERT_EQ(Lib_Public::FichierPositions(), fichier());
    ASSERT_TRUE(attendre([m] { return m->windowHandle() && m->windowHandle()->isExposed(); }));
    EXPECT_EQ(m->pos(), QPoint(100, 50));
    // A fixed window: the hand-written size is not its size.
    EXPECT_EQ(m->width(), Twips::toPixels(22665));
    EXPECT_GT(m->height(), Twips::toPixels(4000));
}

TEST_F(Positions, TheShutdownSavesEachPlaceUnderItsWindowsName)
{
    Frm_Main* m = Frm_Main::instance();
    m->move(200, 30);
    ASSERT_TRUE(attendre([m] { return m->pos() == QPoint(200, 30); }));
    const Vb::BoxHook ancien = Vb::SetBoxHook([](const Vb::BoxRequest& r) {
        Vb::BoxAnswer a;
        a.button = r.prompt == QStringLiteral("Voulez-vous quitter le programme ?")
                       ? Vb::vbYes
                       : Vb::DefaultButton(r.style);
        return a;
    });
    m->MnuQuitter_Click();
    Vb::SetBoxHook(ancien);
    ASSERT_EQ(g_fins, 1);

    QFile f(fichier());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray contenu = f.readAll();
    // Still the Windows station's file: its comment in Windows-1252 and CR LF at every line end.
    EXPECT_TRUE(contenu.startsWith("; Positions du poste r\xe9gie\r\n"));
    EXPECT_FALSE(QByteArray(contenu).replace("\r\n", "").contains('\n'));
    QMap<QByteArray, QByteArray> cles;
    for (const QByteArray& ligne : contenu.split('\n')) {
        const qsizetype egal = ligne.indexOf('=');
        if (egal > 0)
            cles.insert(ligne.left(egal), ligne.mid(egal + 1).trimmed());
    }
    auto valeur = [&](const char* cle) { return cles.value(cle, "absent"); };
    EXPECT_EQ(valeur("Frm_Main_WindowState"), "0");
    EXPECT_EQ(valeur("Frm_Main_Left"), "3000");
    EXPECT_EQ(valeur("Frm_Main_Top"), "450");
    EXPECT_EQ(valeur("Frm_Main_Width"), "6000");  // a fixed window writes no size: the line stays
    EXPECT_EQ(valeur("FrmSetup_WindowState"), "0");
    EXPECT_NE(valeur("FrmSetup_Left"), "absent");
    EXPECT_EQ(valeur("FrmSetup_Width"), "absent");
    // No key without its window's name.
    for (const QByteArray& cle : cles.keys())
        EXPECT_FALSE(cle.startsWith('_')) << cle.toStdString();
}
