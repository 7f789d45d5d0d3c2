// The import of the Ravelon banks on the demo suite: bank names, carts and their settings, banks
// whose switch is refused, failing reads (Retry reads again, Ignore skips the cart), the end that
// saves all the settings, and the number buttons of the carts emptied by the walk through the banks.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "SuiteDemo.h"
#include "carts/TypeCartouche.h"
#include "common/IniFile.h"
#include "database/EnregistrementsBTR.h"
#include "engine/FrmDirectX.h"
#include "network/Frm_MainBis.h"
#include "platform/player/AudioOutput.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"
#include "support/BoxScript.h"

namespace {

class RavelonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SuiteDemo::ouvrir();
        PbBQuitterApplication = false;
        setup_ = FrmSetup::instance();
        // Every bank but the first has a password: the wall refuses to switch to them when the
        // prompt is answered with nothing, so the import fills bank 0 only.
        static const QString code = FrmSetup::EncodePw(QStringLiteral("secret"));
        for (int i = 1; i < 40; ++i)
            setup_->TexteBanquePW[size_t(i)]->setText(code);
        for (int i = 0; i < 40; ++i)
            setup_->TexteBanque[size_t(i)]->setText(QStringLiteral("Nom %1").arg(i));
        NoBanqueCourante = 0;
        Frm_Main* wall = Frm_Main::instance();
        // The carts really load their sounds: the player host runs on the null backend.
        static bool hote = false;
        if (!hote) {
            player::NullAudio::use({player::NullAudio::Device{}});
            FrmDirectX::Load();
            hote = true;
        }
        // External sounds keep their own file: no conversion, no waveform picture.
        for (size_t k = 0; k < 4; ++k) {
            setup_->CheckColonneConvertirSons[k]->setValue(0);
            setup_->CheckColonneGenererGraphique[k]->setValue(0);
        }
        for (size_t c = 0; c < 24; ++c) {
            wall->SftButtonEject[c]->setEnabled(true);
            wall->SftButtonEject[c]->setChecked(false);
            wall->Btn_Eject_Click(static_cast<int16_t>(c));
            Cartouches[c] = TypeCartouche();
            FrmDirectX::instance()->LabelCartStatus[c]->setCaption(QStringLiteral("0"));
            wall->SftButtonLoop[c]->setChecked(false);
            wall->SftButtonLink[c]->setChecked(false);
            wall->CheckHook[c]->setValue(1);
            wall->CheckIntro[c]->setValue(0);
        }
        // A cart the bank file filled is ejected before its record loads.
        Cartouches[0].SongId = QStringLiteral("OLD00001");
        FrmDirectX::instance()->LabelCartStatus[0]->setCaption(QStringLiteral("1"));
        wall->SftButtonEject[0]->setEnabled(true);
        // An option changed before the import, and not saved by it.
        setup_->TexteStreamTitre[0]->setText(QStringLiteral("Flux pas enregistré"));
        PbBSetupModifie = true;
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }
    void TearDown() override
    {
        Lib_Data_Pervasive::SetClientBTR({});
        for (int i = 0; i < 40; ++i)
            setup_->TexteBanquePW[size_t(i)]->setText(QString());
        FrmSetup::Unload();
        SuiteDemo::fermer();
    }
    static QString statut(size_t c) { return FrmDirectX::instance()->LabelCartStatus[c]->Caption(); }

    FrmSetup* setup_ = nullptr;
};

TEST_F(RavelonTest, Import_NamesCartsAndTheirSettings_OnlyIntoBanksTheWallSwitchedTo)
{
    BoxScript boites;
    boites.answer(Vb::vbYes);
    setup_->Mnu01ImportBanquesRavelon_Click();
    Frm_Main* wall = Frm_Main::instance();

    EXPECT_EQ(boites.requests().front().prompt,
              QStringLiteral("Voulez-vous importer les banques du Ravelon Veltaro ?\r\n\r\n"
                             "Attention, cette opération écrasera les banques actuelles."));
    EXPECT_EQ(boites.requests().back().prompt, QStringLiteral("Import des banque du Ravelon terminé"));
    EXPECT_FALSE(PbBImportBanquesEnCours);

    // Names: a slot of "*" keeps the name, a "*" inside a name is a blank.
    EXPECT_EQ(setup_->TexteBanque[0]->text(), QStringLiteral("Matinale"));
    EXPECT_EQ(setup_->TexteBanque[1]->text(), QStringLiteral("Drive du soir"));
    EXPECT_EQ(setup_->TexteBanque[2]->text(), QStringLiteral("Nom 2"));
    EXPECT_EQ(setup_->TexteBanque[3]->text(), QStringLiteral("Week end"));
    EXPECT_EQ(setup_->TexteBanque[30]->text(), QStringLiteral("Nom 30"));

    // Bank 0 (A) was filled; the refused banks were left out, bank B's records included.
    EXPECT_EQ(NoBanqueCourante, 0);
    int refus = 0;
    for (const Vb::BoxRequest& r : boites.requests())
        refus += r.prompt == QStringLiteral("Mot de passe incorrect.") ? 1 : 0;
    EXPECT_EQ(refus, 39);
    EXPECT_EQ(Cartouches[0].SongId, SuiteDemo::suite().titres.first());
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_TRUE(wall->SftButtonLoop[0]->isChecked());
    EXPECT_EQ(wall->CheckHook[0]->Value(), 1);
    EXPECT_TRUE(wall->SftButtonLink[0]->isChecked());
    EXPECT_FLOAT_EQ(Cartouches[0].Level, 50.0f);

    EXPECT_EQ(Cartouches[1].SongId, QStringLiteral("JIN00001"));
    EXPECT_FLOAT_EQ(Cartouches[1].Level, -10.0f);
    EXPECT_FALSE(wall->SftButtonLoop[1]->isChecked());

    // The external sound of cart B1 (column B, row 1).
    EXPECT_EQ(Cartouches[6].File.Sound, SuiteDemo::suite().dossierSons + QStringLiteral("Ext/EXT00001.s48"));
    EXPECT_EQ(Cartouches[6].SongLib, QStringLiteral("Son extérieur"));
    EXPECT_EQ(Cartouches[6].ArtistLib, QStringLiteral("Studio démo"));
    EXPECT_EQ(wall->CheckIntro[6]->Value(), 1);
    // Position 4 other than "1" clears the hook box.
    EXPECT_EQ(wall->CheckHook[6]->Value(), 0);

    EXPECT_EQ(Cartouches[20].SongId, SuiteDemo::suite().titres.value(2));
    // Cart D6 has a record in bank B only: untouched, its hook box as it was.
    EXPECT_EQ(statut(23), QStringLiteral("0"));
    EXPECT_EQ(wall->CheckHook[23]->Value(), 1);

    // The end saved all the settings, the new bank names among them.
    const QString fichier = FrmSetup::FichierSettings();
    EXPECT_EQ(IniFile::read(fichier, QStringLiteral("Banques"), QStringLiteral("Banque_01"), QString()),
              QStringLiteral("Matinale"));
    EXPECT_TRUE(FrmSetup::ComparePw(
        IniFile::read(fichier, QStringLiteral("Banques"), QStringLiteral("PW_02"), QStringLiteral("absent")),
        QStringLiteral("secret")));
    EXPECT_EQ(IniFile::read(fichier, QStringLiteral("Stream_1"), QStringLiteral("Titre"), QString()),
              QStringLiteral("Flux pas enregistré"));
    EXPECT_FALSE(PbBSetupModifie);
}

// The import walks every bank and leaves the last one current. Carts it filled in the first
// banks were emptied by the later changes of bank: their number buttons show the look of a cart
// never loaded, not the colours of the sound they held.
TEST_F(RavelonTest, Import_EndsOnAnEmptyBankWhoseNumberButtonsShowNoLoadedColour)
{
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    for (int i = 1; i < 40; ++i)
        setup_->TexteBanquePW[size_t(i)]->setText(QString());
    Frm_Main* wall = Frm_Main::instance();
    wall->resize(1600, 1000);
    wall->show();
    // The colour of a number button at a place its caption leaves free.
    const auto couleur = [wall](size_t c) {
        QToolButton* b = wall->SftButtonNoCartouche[c];
        return b->grab().toImage().pixelColor(3, b->height() / 2);
    };
    const QColor jamaisCharge = couleur(12);  // C1 has no record in any bank

    BoxScript boites;
    boites.answer(Vb::vbYes);
    setup_->Mnu01ImportBanquesRavelon_Click();
    wall->hide();
    DossierBanques.clear();

    EXPECT_EQ(NoBanqueCourante, 39);
    for (size_t c : {size_t(0), size_t(1), size_t(6), size_t(20), size_t(23)}) {
        EXPECT_EQ(statut(c), QStringLiteral("0")) << c;
        EXPECT_EQ(couleur(c), jamaisCharge) << "cart " << c << ": " << couleur(c).name().toStdString();
    }
}

TEST_F(RavelonTest, FailingRead_RetryReadsAgainIgnoreSkipsTheCart)
{
    int echecsA1 = 1;
    Lib_Data_Pervasive::SetClientBTR([&](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                                         std::span<uint8_t> donnees, int32_t& longueur,
                                         std::span<uint8_t> cle, int16_t lCle, int16_t noCle) -> int16_t {
        const QByteArray debut(reinterpret_cast<const char*>(cle.data()), 10);
        if (op == kBtrGetGreaterOrEqual && debut == "MURABCTAAA" && echecsA1-- > 0)
            return 46;
        if (op == kBtrGetGreaterOrEqual && debut == "MURABCTABA")
            return 46;
        return BTRCALL(op, bloc, donnees, longueur, cle, lCle, noCle);
    });
    BoxScript boites;
    boites.answer(Vb::vbYes);
    boites.answer(Vb::vbRetry);   // cart A1: read again, then loaded
    boites.answer(Vb::vbIgnore);  // cart A2: skipped
    setup_->Mnu01ImportBanquesRavelon_Click();
    EXPECT_EQ(Cartouches[0].SongId, SuiteDemo::suite().titres.first());
    EXPECT_NE(Cartouches[1].SongId, QStringLiteral("JIN00001"));
    EXPECT_EQ(statut(1), QStringLiteral("0"));
    EXPECT_EQ(Cartouches[6].SongLib, QStringLiteral("Son extérieur"));
    EXPECT_EQ(boites.requests()[1].prompt.count(QStringLiteral("Err: 46")), 1);
    EXPECT_FALSE(PbBQuitterApplication);
}

TEST_F(RavelonTest, AnswerNo_ChangesNothing)
{
    BoxScript boites;
    boites.answer(Vb::vbNo);
    setup_->Mnu01ImportBanquesRavelon_Click();
    EXPECT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(setup_->TexteBanque[0]->text(), QStringLiteral("Nom 0"));
    EXPECT_EQ(Cartouches[0].SongId, QStringLiteral("OLD00001"));
}

}  // namespace
