// The base and services libraries linked whole and alone, without any window: every object of them
// links (no call goes up to a window), and the trace routines work through the host's hooks the
// main window fills in the program.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDate>

#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"

namespace {

class CouchesBassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lib_Public::ReinitialiserTraceLog();
        Lib_Public::TamponLogTemp().Clear();
        Lib_Public::TamponLog().Clear();
        Lib_Public::Hote() = Lib_Public::HoteFenetres();
        PbBFrmSetupOuverte = false;
        DossierLog.clear();  // nothing reaches a file here
        Vb::SetBoxHook([this](const Vb::BoxRequest& demande) {
            titres.append(demande.title);
            return Vb::BoxAnswer{Vb::DefaultButton(demande.style), QString()};
        });
    }
    void TearDown() override
    {
        Vb::SetBoxHook({});
        Lib_Public::Hote() = Lib_Public::HoteFenetres();
        PbBFrmSetupOuverte = false;
    }
    QStringList titres;
};

TEST_F(CouchesBassesTest, LinesWaitInTheFirstBufferAndFollowTheOptionsWindowOnceLoaded)
{
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("avant"));
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("encore"));
    ASSERT_EQ(Lib_Public::TamponLogTemp().ListCount(), 2);
    EXPECT_TRUE(Lib_Public::TamponLogTemp().List(0).startsWith(u'*'));
    EXPECT_FALSE(Lib_Public::TamponLogTemp().List(1).startsWith(u'*'));

    PbBFrmSetupOuverte = true;
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("après"));
    EXPECT_EQ(Lib_Public::TamponLogTemp().ListCount(), 0);
    const QStringList lignes = Lib_Public::TamponLog().lignes();
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_TRUE(lignes[0].endsWith(QStringLiteral("avant")));
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral("encore")));
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral("après")));
}

TEST_F(CouchesBassesTest, IncidentsAndTheReporterBoxGoThroughTheHost)
{
    // Without a host nothing is shown, and nothing fails: the lines alone are traced.
    Lib_Public::TraceLog(0, -1, -1, QStringLiteral("sans hôte"), true);
    PbLErrNumber = -2147417848;  // the disconnected-object status: the reporter shows a box
    PbSErrDescription = QStringLiteral("objet");
    Lib_Public::TraiterErreur(0, QStringLiteral("Essai:Sans"));
    EXPECT_EQ(titres, QStringList{QStringLiteral("KX7_Trelvin")});  // a box without caption
    EXPECT_EQ(Lib_Public::TamponLogTemp().lignes().filter(QStringLiteral("Err: ")).size(), 1);

    QStringList incidents;
    QList<int> listes;
    Lib_Public::Hote().Caption = [] { return QStringLiteral("Radio Essai"); };
    Lib_Public::Hote().AjouterIncident = [&](int16_t nListe, const QString& ligne) {
        listes.append(nListe);
        incidents.append(ligne);
    };
    Lib_Public::TraceLog(0, -1, -1, QStringLiteral(":: panne "), true);
    ASSERT_EQ(incidents.size(), 1);
    EXPECT_EQ(listes, QList<int>{0});
    EXPECT_TRUE(incidents[0].startsWith(QDate::currentDate().toString(QStringLiteral("dd/MM")) + u' '));
    EXPECT_TRUE(incidents[0].endsWith(QStringLiteral(":panne")));

    Lib_Public::TraiterErreur(0, QStringLiteral("Essai:Avec"));
    EXPECT_EQ(titres.last(), QStringLiteral("Radio Essai"));
    EXPECT_EQ(Lib_Public::CaptionPrincipale(), QStringLiteral("Radio Essai"));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
