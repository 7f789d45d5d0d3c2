// The settings file: the defaults of a first start and the order the save writes them in, a round
// trip that keeps what the program does not know, a file written by the Windows program, the
// keyboard shortcuts, the streams and the export format, and a save that cannot write.
#include <cerrno>
#include <cstring>
#include <iterator>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "SetupFixture.h"
#include "common/IniFile.h"
#include "common/TextFile.h"

namespace {

// Returns the key names of one section in the order IniFile::readSection lists them, without their
// values, so a test can compare the order of the keys as well as their presence.
QStringList cles(const QString& chemin, const QString& section)
{
    QStringList liste;
    for (const auto& paire : IniFile::readSection(chemin, section))
        liste << paire.first;
    return liste;
}

}  // namespace

// The two exact lists, of sections and of keys, make this test fail when the save adds, drops or
// moves anything. A new setting therefore has to be added here at the place where SaveSettings
// writes it.
TEST_F(SetupTest, FirstStart_DefaultsAreWrittenInTheSaveOrder)
{
    // No settings file has been written beforehand, so this load is the first start. Filling the
    // controls with their defaults must not count as a change by the operator, hence the mark
    // expected to stay false.
    FrmSetup* setup = charger();
    EXPECT_FALSE(PbBSetupModifie);
    EXPECT_TRUE(PbBFrmSetupOuverte);
    // The load itself writes only the first-start mark.
    EXPECT_EQ(lireFichier(), (QStringList{QStringLiteral("[Start]"), QStringLiteral("Largeur=1")}));

    ASSERT_TRUE(setup->SaveSettings());
    // Cart_E and Cart_F come well after Cart_A to Cart_D, and there is no MIDI section: the save
    // does not write those boxes, so without a change to one of them the section is absent from a
    // fresh file.
    QStringList attendues = {
        "Start",      "Colonnes",       "Cartouches", "FrmRecherche",  "ASIO",        "Affichage",
        "Windows",    "BtnNoCartouche", "Cart_A",     "Cart_B",        "Cart_C",      "Cart_D",
        "Clavier",    "UDP_OUT",        "UDP_IN",     "CorvaneONAIR",  "Titrage_RDS", "RAMICartridgeII",
        "COM_COL_01", "COM_COL_02",     "COM_COL_03", "COM_COL_04",    "P8R8",        "CorvaneP8R8",
        "Cart_E",     "Cart_F",         "Stream_1",   "Stream_2",      "Stream_3",    "Stream_4",
        "Stream_5",   "Export",         "Banques",    "Couleur_Texte", "Couleur_Fond"};
    // The cache is dropped first so that the names come from the file just saved and not from what
    // was read before the save.
    IniFile::clearCache();
    EXPECT_EQ(IniFile::sectionNames(fichier()), attendues);
    EXPECT_EQ(cles(fichier(), QStringLiteral("Cart_A")),
              (QStringList{"Visible", "ConvertirSons", "GenererGraphique", "AfficherDegrade",
                           "CouleurDegrade", "CorvaneONAIR", "TitrageRDS", "Exclusif", "Device", "DeviceName",
                           "AnalogLevel", "NoChannelASIO", "LevelASIO"}));
    // Cart_F has only the three output keys, against thirteen for Cart_A: it has no display,
    // exclusivity or ASIO settings.
    EXPECT_EQ(cles(fichier(), QStringLiteral("Cart_F")),
              (QStringList{"Device", "DeviceName", "AnalogLevel"}));
    // The four Actif_ keys come before the settings of the port. Each of the four COM_COL sections
    // carries all of them, not just the one of its own number.
    EXPECT_EQ(cles(fichier(), QStringLiteral("COM_COL_03")),
              (QStringList{"Actif_1", "Actif_2", "Actif_3", "Actif_4", "NoPort", "Vitesse", "Parite",
                           "BitDonnees", "BitArret"}));
    EXPECT_EQ(cles(fichier(), QStringLiteral("Cartouches")),
              (QStringList{"LinkAll", "Flash", "AffichageReduit", "ArmNext", "CouleurLastONAIR", "Pochette",
                           "AffichageReduitA", "AffichageReduitB", "AffichageReduitC", "AffichageReduitD"}));
    // The first four keys are enough to show the pattern: the name and the PW key of one bank are
    // written together before those of the next bank.
    EXPECT_EQ(cles(fichier(), QStringLiteral("Banques")).mid(0, 4),
              (QStringList{"Banque_01", "PW_01", "Banque_02", "PW_02"}));
    EXPECT_EQ(cles(fichier(), QStringLiteral("Couleur_Fond")).size(), 42);

    // The section and key are plain char pointers, converted with fromUtf8 at the comparison. The
    // expected value is a QString because two of the rows are built at run time.
    struct Case {
        const char* section;
        const char* cle;
        QString attendu;
    };
    // Builds the expected shortcut strings, six characters per entry: three modifier digits (Ctrl,
    // Alt, Shift), then a three-digit key code. Cart 1 gives 64 + 1, so "110065", Ctrl+Alt+A; cart
    // 24 gives "110088", Ctrl+Alt+X.
    QString keys, keysMsg;
    for (int n = 1; n <= 24; ++n)
        keys += QStringLiteral("110%1").arg(64 + n, 3, 10, QChar(u'0'));
    // The 40 message entries use Ctrl+Shift. Entries 1 to 26 run from "101065" (A) to "101090"
    // (Z); the letters are then used up, and the last 14 are "101032", where 032 stands for no key
    // with the modifiers still set.
    for (int n = 1; n <= 40; ++n)
        keysMsg +=
            n <= 26 ? QStringLiteral("101%1").arg(64 + n, 3, 10, QChar(u'0')) : QStringLiteral("101032");
    // The cle helper gives "<absent>" for a missing key, so an empty expected value here means
    // that the key is written with nothing after the equals sign. Exclusif holds one digit per
    // column: "0100" for Cart_B sets only the second, its own. The default of Port_2 is 96 + 2,
    // and the last colour is 255 + 180 * 256 = 46335.
    const Case cas[] = {
        {"Colonnes", "NbLignes", "4"},  // six carts per column fit the fixture's 1200-pixel screen
        {"Cartouches", "LinkAll", "1"},
        {"Cartouches", "Pochette", "1"},
        {"BtnNoCartouche", "Action_1", "1"},
        {"Cart_A", "Visible", "1"},
        {"Cart_B", "Exclusif", "0100"},
        {"Cart_C", "GenererGraphique", "1"},
        {"Cart_D", "TitrageRDS", "1"},
        {"Cart_A", "CorvaneONAIR", "0"},
        {"Clavier", "Keys", keys},
        {"Clavier", "KeysMsg", keysMsg},
        {"UDP_OUT", "Port_2", "98"},
        {"UDP_IN", "Actif_0", "0"},
        {"CorvaneONAIR", "Port", "96"},
        {"RAMICartridgeII", "IpPort", "4687"},
        {"COM_COL_01", "Vitesse", "9600"},
        {"COM_COL_04", "Actif_2", "0000"},
        {"P8R8", "Interval", "100"},
        {"P8R8", "Col_Connecteur_Next_D", "11"},
        {"CorvaneP8R8", "Port", ""},
        {"Cart_A", "Device", "0"},
        {"Cart_A", "DeviceName", "Carte son intégrée"},
        {"Cart_B", "LevelASIO", "90"},
        {"Stream_3", "Titre", ""},
        {"Export", "Frequency", "44100"},
        {"Export", "Bits", "16"},
        {"Export", "MonoStereo", "2"},
        {"Banques", "Banque_07", "Banque n° 07"},
        {"Banques", "PW_07", ""},
        {"Couleur_Texte", "00", "65438"},
        {"Couleur_Fond", "01", QString::number(255 + 180 * 256)},
    };
    // The section and key are added to the failure message because all rows share this one line,
    // and EXPECT lets the remaining rows run after a mismatch.
    for (const Case& c : cas)
        EXPECT_EQ(cle(QString::fromUtf8(c.section), QString::fromUtf8(c.cle)), c.attendu)
            << c.section << " " << c.cle;
    EXPECT_FALSE(PbBSetupModifie);
}

TEST_F(SetupTest, RoundTrip_KeepsUnknownSectionsKeysAndComments)
{
    // The unknown material sits in each place where a save could lose it: a comment before the
    // first section, an extra key inside two sections the program rewrites, and whole sections
    // between those.
    ecrireFichier({QStringLiteral("; réglages du studio 2"), QStringLiteral("[Start]"),
                   QStringLiteral("Largeur=1"), QStringLiteral("[Colonnes]"), QStringLiteral("NbLignes=1"),
                   QStringLiteral("Inconnue=garder moi"), QStringLiteral("[Recherche]"),
                   QStringLiteral("ColPos=1,2,3"), QStringLiteral("ColLrg=100,200"), QStringLiteral(""),
                   QStringLiteral("[Msg_03]"), QStringLiteral("Lib=Jingle"), QStringLiteral("[Cart_A]"),
                   QStringLiteral("Visible=0"), QStringLiteral("Perso=é"), QStringLiteral("[Banque]"),
                   QStringLiteral("Last=12")});
    FrmSetup* setup = charger();
    // NbLignes is stored as the position in the list, so 1 selects entry 1. Both values checked
    // here differ from the first-start defaults (4 lines, column visible), which proves that they
    // came from the file.
    EXPECT_EQ(setup->ComboNbCartouches->ListIndex(), 1);
    EXPECT_EQ(setup->CheckColonneVisible[0]->Value(), 0);
    ASSERT_TRUE(setup->SaveSettings());

    const QStringList apres = lireFichier();
    // What the program does not own stays where it was, as it was.
    const QStringList gardees = {QStringLiteral("; réglages du studio 2"),
                                 QStringLiteral("Inconnue=garder moi"),
                                 QStringLiteral("[Recherche]"),
                                 QStringLiteral("ColPos=1,2,3"),
                                 QStringLiteral("ColLrg=100,200"),
                                 QStringLiteral("[Msg_03]"),
                                 QStringLiteral("Lib=Jingle"),
                                 QStringLiteral("Perso=é"),
                                 QStringLiteral("[Banque]"),
                                 QStringLiteral("Last=12")};
    // Starting at -1 lets the first kept line sit at index 0. A line that has disappeared gives -1
    // from indexOf, which is never greater than position, so the one strict comparison catches
    // both a lost line and a moved one. Keys added by the save may lie between the kept lines.
    int position = -1;
    for (const QString& ligne : gardees) {
        const int ici = static_cast<int>(apres.indexOf(ligne));
        EXPECT_GT(ici, position) << ligne.toStdString();
        position = ici;
    }
    EXPECT_EQ(apres[0], QStringLiteral("; réglages du studio 2"));
    EXPECT_EQ(cle(QStringLiteral("Colonnes"), QStringLiteral("NbLignes")), QStringLiteral("1"));
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("Visible")), QStringLiteral("0"));
}

// Names and addresses in any script (banks' names, a peer's name) are written back as they were:
// in UTF-8 while one of them needs it, the untouched Windows-1252 comment keeping its bytes, and
// Windows-1252 again once none does; the next load shows them whole.
TEST_F(SetupTest, Save_NamesAndAddressesInAnyScriptComeBackAsTheyWere)
{
    ecrireFichier(
        {QStringLiteral("; réglages du studio 2"), QStringLiteral("[Start]"), QStringLiteral("Largeur=1")});
    // None of these names fits in Windows-1252. The last one writes é as e followed by a combining
    // accent: it must come back as those two code points, and a save or load that composed them
    // into one character would fail the comparisons below.
    const QString noms[] = {QStringLiteral("Утро"), QStringLiteral("Łódź nocą"), QStringLiteral("ポップ"),
                            QStringLiteral("e\u0301te\u0301")};
    const QString adresse = QStringLiteral("στούντιο.local");
    FrmSetup* setup = charger();
    for (size_t i = 0; i < std::size(noms); ++i)
        setup->TexteBanque[i]->setText(noms[i]);
    setup->TexteUDPIPCible[0]->setText(adresse);
    ASSERT_TRUE(setup->SaveSettings());
    // Reads the raw bytes, since a decoded reading would hide which encoding was used. A file that
    // cannot be opened gives an empty array, which fails the startsWith and contains checks
    // instead of passing unnoticed.
    const auto octets = [this] {
        QFile f(fichier());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The comment still has its single byte E9 for é, where UTF-8 would have C3 A9, although the
    // names below are in UTF-8. One file can thus hold both encodings on different lines, and the
    // reader has to cope with that.
    EXPECT_TRUE(octets().startsWith("; r\xE9glages du studio 2\r\n"));
    for (const QString& nom : noms)
        EXPECT_TRUE(octets().contains("=" + nom.toUtf8() + "\r\n")) << nom.toStdString();
    EXPECT_TRUE(octets().contains("=" + adresse.toUtf8() + "\r\n"));

    // Both steps are needed for a real reload: without Unload the boxes could still hold the text
    // typed above, and without clearCache the values could come from memory instead of the file.
    FrmSetup::Unload();
    IniFile::clearCache();
    setup = charger();
    for (size_t i = 0; i < std::size(noms); ++i)
        EXPECT_EQ(setup->TexteBanque[i]->text(), noms[i]);
    EXPECT_EQ(setup->TexteUDPIPCible[0]->text(), adresse);

    // Every text that needed UTF-8 is replaced, the four names and the address alike. Leaving a
    // single one would keep the file in UTF-8 and the single-byte check below would fail.
    for (size_t i = 0; i < std::size(noms); ++i)
        setup->TexteBanque[i]->setText(QStringLiteral("Matinée"));
    setup->TexteUDPIPCible[0]->setText(QStringLiteral("studio2"));
    ASSERT_TRUE(setup->SaveSettings());
    EXPECT_TRUE(octets().startsWith("; r\xE9glages du studio 2\r\n"));
    // The literal is cut after \xE9 because a hexadecimal escape takes all the hexadecimal digits
    // that follow, and the next letter, e, is one of them.
    EXPECT_TRUE(
        octets().contains("=Matin\xE9"
                          "e\r\n"));
}

// A settings file as the Windows program leaves it: Windows-1252, CR LF, keys in other cases.
TEST_F(SetupTest, WindowsFile_ShowsItsValuesAndSavingItChangesOnlyWhatTheSaveRewrites)
{
    // Section and key names are deliberately in mixed case, many keys are missing, and [MIDI] and
    // [Msg_00] are not written by the save. The same list serves as input and, further down, as
    // the expected content after the save.
    const QStringList windows = {
        QStringLiteral("[start]"),
        QStringLiteral("largeur=1"),
        QStringLiteral("[COLONNES]"),
        QStringLiteral("nblignes=4"),
        QStringLiteral("[Cartouches]"),
        QStringLiteral("LINKALL=0"),
        QStringLiteral("flash=1"),
        QStringLiteral("AffichageReduit=0"),
        QStringLiteral("ArmNext=1"),
        QStringLiteral("CouleurLastONAIR=1"),
        QStringLiteral("Pochette=0"),
        QStringLiteral("AffichageReduitA=0"),
        QStringLiteral("AffichageReduitB=0"),
        QStringLiteral("AffichageReduitC=0"),
        QStringLiteral("AffichageReduitD=0"),
        QStringLiteral("[FrmRecherche]"),
        QStringLiteral("Affichage=1"),
        QStringLiteral("Status=1"),
        QStringLiteral("[ASIO]"),
        QStringLiteral("First=0"),
        QStringLiteral("[Affichage]"),
        QStringLiteral("AuDessus=0"),
        QStringLiteral("[Windows]"),
        QStringLiteral("TaillePolice=0"),
        QStringLiteral("[BtnNoCartouche]"),
        QStringLiteral("Action_0=1"),
        QStringLiteral("Action_1=0"),
        QStringLiteral("Action_2=2"),
        QStringLiteral("[Cart_A]"),
        QStringLiteral("visible=1"),
        QStringLiteral("ConvertirSons=0"),
        QStringLiteral("GenererGraphique=1"),
        QStringLiteral("AfficherDegrade=1"),
        QStringLiteral("CouleurDegrade=2"),
        QStringLiteral("CorvaneONAIR=1"),
        QStringLiteral("TitrageRDS=0"),
        QStringLiteral("Exclusif=1100"),
        QStringLiteral("Device=1"),
        QStringLiteral("AnalogLevel=-12"),
        QStringLiteral("NoChannelASIO=0"),
        QStringLiteral("LevelASIO=80"),
        QStringLiteral("[Clavier]"),
        QStringLiteral("Keys=") + QStringLiteral("100065").repeated(24),
        QStringLiteral("KeysMsg=") + QStringLiteral("001112").repeated(40),
        QStringLiteral("[UDP_OUT]"),
        QStringLiteral("IP_0=192.168.10.20"),
        QStringLiteral("Port_0=8000"),
        QStringLiteral("Actif_0=1"),
        QStringLiteral("[UDP_IN]"),
        QStringLiteral("IP_1=127.0.0.2"),
        QStringLiteral("Port_1=9001"),
        QStringLiteral("Actif_1=0"),
        QStringLiteral("[Titrage_RDS]"),
        QStringLiteral("Adresse=rds.studio"),
        QStringLiteral("Port=5001"),
        QStringLiteral("[Stream_2]"),
        QStringLiteral("Titre=Radio Été"),
        QStringLiteral("Adresse=http://flux/ete"),
        QStringLiteral("[Export]"),
        QStringLiteral("Format=1"),
        QStringLiteral("Frequency=48000"),
        QStringLiteral("MonoStereo=1"),
        QStringLiteral("Bits=32000"),
        QStringLiteral("[Banques]"),
        QStringLiteral("Banque_01=Matinée"),
        QStringLiteral("PW_01=") + QString(200, u'x'),
        QStringLiteral("Banque_02=Journal"),
        QStringLiteral("[Couleur_Fond]"),
        QStringLiteral("01=255"),
        QStringLiteral("02=&HFF9E&"),
        QStringLiteral("[MIDI]"),
        QStringLiteral("Actif=0"),
        QStringLiteral("Remontee=1"),
        QStringLiteral("[Msg_00]"),
        QStringLiteral("Lib=Générique"),
    };
    ecrireFichier(windows);
    FrmSetup* setup = charger();

    // From here on, each control is checked against its line above. Arrays count from 0 while the
    // numbered sections and banks count from 1, so Stream_2 fills index 1 and Banque_01 fills
    // index 0.
    EXPECT_EQ(setup->ComboNbCartouches->ListIndex(), 4);
    EXPECT_EQ(setup->CheckColonnes[0]->Value(), 0);
    EXPECT_EQ(setup->CheckColonnes[1]->Value(), 1);
    // The boxes do not simply follow the order of the keys: box 2 is ticked although the third key
    // of the section, AffichageReduit, is 0.
    EXPECT_EQ(setup->CheckColonnes[2]->Value(), 1);
    EXPECT_EQ(setup->ComboClickBtnNoCartouche[0]->ListIndex(), 1);
    EXPECT_EQ(setup->ComboDegrade[0]->Text(), QStringLiteral("Rouge"));
    EXPECT_EQ(setup->CheckColonneCorvaneONAIR[0]->Value(), 1);
    // Exclusif=1100 is read digit by digit, and the second digit ticks index 1 of column A's row.
    EXPECT_EQ(setup->CheckExcluColA[1]->Value(), 1);
    EXPECT_EQ(setup->ComboPeripheriqueOut[0]->ListIndex(), 1);
    EXPECT_EQ(setup->SliderAnalogLevelOut[0]->value(), -12);
    // Keys repeats "100065" for each cart, so index 5 shows Ctrl and the letter of code 65, A.
    EXPECT_EQ(setup->CheckCtrl[5]->Value(), 1);
    EXPECT_EQ(setup->ComboClavier[5]->Text(), QStringLiteral("A"));
    // The shortcut arrays hold the 24 carts first and the messages after them. Index 30 is
    // therefore message 30 - 24 = 6, counted from 0, whose group "001112" means Shift and code
    // 112, F1.
    EXPECT_EQ(setup->ComboClavier[30]->Text(), QStringLiteral("F1"));
    EXPECT_EQ(setup->CheckShift[30]->Value(), 1);
    EXPECT_EQ(setup->TexteUDPIPCible[0]->text(), QStringLiteral("192.168.10.20"));
    EXPECT_EQ(setup->CheckReseauOut[0]->Value(), 1);
    EXPECT_EQ(setup->TexteUDPPortSource[1]->text(), QStringLiteral("9001"));
    // Index 0 of this array belongs to the [CorvaneONAIR] section and index 1 to [Titrage_RDS].
    EXPECT_EQ(setup->TexteCorvaneONAIRAdresse[1]->text(), QStringLiteral("rds.studio"));
    EXPECT_EQ(setup->TexteStreamTitre[1]->text(), QStringLiteral("Radio Été"));
    EXPECT_EQ(setup->ComboExportFormats->ListIndex(), 1);
    EXPECT_TRUE(setup->Option48000->isChecked());
    EXPECT_TRUE(setup->OptionMono->isChecked());
    // The value 32000 in Bits selects the 32-bit float button, and the save must write 32000
    // again, not 32.
    EXPECT_TRUE(setup->Option32BitsFloat->isChecked());
    EXPECT_EQ(setup->TexteBanque[0]->text(), QStringLiteral("Matinée"));
    // Loading the options also puts the bank's name on its entry in the main window's menu, so the
    // form's load has an effect outside the form.
    EXPECT_EQ(Frm_Main::instance()->MnuBanqueLoad[0]->text(), QStringLiteral("Matinée"));
    EXPECT_EQ(setup->ColorPickerFond[1]->Color(), 255);
    // The file holds this colour in Visual Basic's hexadecimal notation. The closing & makes it a
    // long integer, so &HFF9E& is 65438, where a 16-bit reading would give a negative number.
    EXPECT_EQ(setup->ColorPickerFond[2]->Color(), 0xFF9E);
    EXPECT_EQ(setup->CheckMIDI[1]->Value(), 1);
    EXPECT_FALSE(PbBSetupModifie);

    ASSERT_TRUE(setup->SaveSettings());
    QFile brut(fichier());
    ASSERT_TRUE(brut.open(QIODevice::ReadOnly));
    const QByteArray octets = brut.readAll();
    EXPECT_TRUE(
        octets.contains("Banque_01=Matin\xE9"
                        "e\r\n"));
    // These two bytes are é in UTF-8. Every value here fits in Windows-1252, so a single UTF-8
    // accent would mean that the save changed the encoding of the file.
    EXPECT_FALSE(octets.contains("\xC3\xA9"));

    // Every value of the Windows file is still there, in its section, the scrambled password this
    // program cannot read among them, except colours, which the save writes in decimal.
    const QStringList apres = lireFichier();
    // The loop walks the input and remembers the last header met. Removing the brackets from
    // "[start]" leaves 7 - 2 = 5 characters, "start", which is then the section for the keys that
    // follow.
    QString section;
    for (const QString& ligne : windows) {
        if (ligne.startsWith(u'[')) {
            section = ligne.mid(1, ligne.size() - 2);
            continue;
        }
        const QString k = ligne.section(u'=', 0, 0);
        // Takes everything after the first equals sign, so a value that itself contained one would
        // not be cut.
        const QString v = ligne.section(u'=', 1);
        // The value must come back unchanged unless it is the hexadecimal colour, which comes back
        // as the same number in decimal, 65438.
        QString attendu = v;
        if (v == QStringLiteral("&HFF9E&"))
            attendu = QStringLiteral("65438");
        EXPECT_EQ(cle(section, k), attendu) << section.toStdString() << " " << k.toStdString();
    }
    // The sections of the Windows file keep their order.
    IniFile::clearCache();
    const QStringList sections = IniFile::sectionNames(fichier());
    int position = -1;
    for (const QString& ligne : windows) {
        if (!ligne.startsWith(u'['))
            continue;
        // This indexOf is case-sensitive, so the test also requires the headers to keep the
        // spelling of the Windows file, such as "start" and "COLONNES". A renamed header gives -1
        // and fails the comparison below.
        const int ici = static_cast<int>(sections.indexOf(ligne.mid(1, ligne.size() - 2)));
        EXPECT_GT(ici, position) << ligne.toStdString();
        position = ici;
    }
    EXPECT_TRUE(apres.contains(QStringLiteral("Lib=Générique")));
    EXPECT_TRUE(apres.contains(QStringLiteral("Status=1")));
    // The password that could not be read must not appear in the log either, for instance inside
    // an error message.
    EXPECT_EQ(compterTraces(QString(200, u'x')), 0);
}

TEST_F(SetupTest, Shortcuts_GroupsReadAndWritten)
{
    // Each case gives a stored group, what the boxes must show for it, and the group that the save
    // must write, which differs from the stored one when the key is not offered by the list.
    struct Case {
        QString groupe;
        int ctrl, alt, shift;
        QString touche;
        QString ecrit;
    };
    // A code outside the list loses only its key: "100097" keeps Ctrl and is saved as "100032".
    // The function keys run from 112 (F1), so 115 is F4, 123 is F12, and 124 falls just past the
    // end. The group "1" has its first digit only, and the missing digits count as 0.
    const Case cas[] = {
        {QStringLiteral("110065"), 1, 1, 0, QStringLiteral("A"), QStringLiteral("110065")},
        {QStringLiteral("100097"), 1, 0, 0, QString(), QStringLiteral("100032")},  // lower-case a
        {QStringLiteral("000124"), 0, 0, 0, QString(), QStringLiteral("000032")},  // F13
        {QStringLiteral("010115"), 0, 1, 0, QStringLiteral("F4"), QStringLiteral("010115")},
        {QStringLiteral("001123"), 0, 0, 1, QStringLiteral("F12"), QStringLiteral("001123")},
        {QStringLiteral("1"), 1, 0, 0, QString(), QStringLiteral("100032")},
        {QString(), 0, 0, 0, QString(), QStringLiteral("000032")},
    };
    QString keys;
    // Each group is padded to six characters so that the next one starts at a multiple of six. The
    // trimming afterwards removes the blanks of the last two cases: five full groups and the "1"
    // leave 5 * 6 + 1 = 31 characters. The string starts with a digit, so trimming does not shift
    // the groups.
    for (const Case& c : cas)
        keys += c.groupe.leftJustified(6, u' ', true);
    // A short last group: the rest of the carts have no modifier and no key.
    keys = keys.trimmed();
    ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"), QStringLiteral("[Clavier]"),
                   QStringLiteral("Keys=") + keys});
    FrmSetup* setup = charger();
    for (int i = 0; i < static_cast<int>(std::size(cas)); ++i) {
        const Case& c = cas[i];
        EXPECT_EQ(setup->CheckCtrl[i]->Value(), c.ctrl) << i;
        EXPECT_EQ(setup->CheckAlt[i]->Value(), c.alt) << i;
        EXPECT_EQ(setup->CheckShift[i]->Value(), c.shift) << i;
        EXPECT_EQ(setup->ComboClavier[i]->Text(), c.touche) << i;
    }
    // Carts 7 to 23 lie beyond the end of the stored string and must have no key selected; reading
    // past the end must not fail.
    for (int i = static_cast<int>(std::size(cas)); i < 24; ++i)
        EXPECT_EQ(setup->ComboClavier[i]->ListIndex(), -1) << i;
    ASSERT_TRUE(setup->SaveSettings());
    const QString ecrit = cle(QStringLiteral("Clavier"), QStringLiteral("Keys"));
    // The save writes all 24 groups in full whatever the length read, 24 * 6 = 144 characters. The
    // check is an ASSERT because the slices below rely on that length.
    ASSERT_EQ(ecrit.size(), 144);
    for (int i = 0; i < static_cast<int>(std::size(cas)); ++i)
        EXPECT_EQ(ecrit.mid(6 * i, 6), cas[i].ecrit) << i;
    EXPECT_EQ(ecrit.mid(6 * 23), QStringLiteral("000032"));
}

TEST_F(SetupTest, StreamsAndExport_RangesAndTrimming)
{
    // The quotes protect the outer blanks of the title when it is read. The three export values
    // are outside what the form offers, and Bits is left out so that its default applies.
    ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"), QStringLiteral("[Stream_1]"),
                   QStringLiteral("Titre=\"  Radio Nord  \""), QStringLiteral("[Export]"),
                   QStringLiteral("Format=12"), QStringLiteral("Frequency=12345"),
                   QStringLiteral("MonoStereo=3")});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->TexteStreamTitre[0]->text(), QStringLiteral("  Radio Nord  "));
    // Format 12 is past the end of the list, so the last entry is shown. The save then stores the
    // position of that entry, 7, and the 12 is lost.
    EXPECT_EQ(setup->ComboExportFormats->Text(), QStringLiteral("Sun/NeXT AU (.au)"));
    // A frequency or channel count without a button of its own leaves the whole group unticked
    // instead of falling back on a default.
    for (QRadioButton* b : {setup->Option11025, setup->Option22050, setup->Option44100, setup->Option48000,
                            setup->OptionMono, setup->OptionStereo})
        EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(setup->Option16bits->isChecked());
    ASSERT_TRUE(setup->SaveSettings());
    EXPECT_EQ(cle(QStringLiteral("Stream_1"), QStringLiteral("Titre")), QStringLiteral("Radio Nord"));
    EXPECT_EQ(cle(QStringLiteral("Export"), QStringLiteral("Format")), QStringLiteral("7"));
    // With no button ticked in the group, the save must keep the stored number. Writing a default
    // here would silently change a setting that the operator never touched.
    EXPECT_EQ(cle(QStringLiteral("Export"), QStringLiteral("Frequency")), QStringLiteral("12345"));
    EXPECT_EQ(cle(QStringLiteral("Export"), QStringLiteral("MonoStereo")), QStringLiteral("3"));

    // Once a button is chosen, its value replaces the 12345 kept so far, and the choice marks the
    // options as modified.
    setup->Option22050->setChecked(true);
    EXPECT_TRUE(PbBSetupModifie);
    ASSERT_TRUE(setup->SaveSettings());
    EXPECT_EQ(cle(QStringLiteral("Export"), QStringLiteral("Frequency")), QStringLiteral("22050"));
}

TEST_F(SetupTest, Export_NegativeFormatSelectsTheFirst)
{
    // This is the other end of the range: a negative position goes to entry 0, as one that is too
    // large goes to the last entry.
    ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"), QStringLiteral("[Export]"),
                   QStringLiteral("Format=-3")});
    EXPECT_EQ(charger()->ComboExportFormats->ListIndex(), 0);
}

// A save that cannot write says so, with the system's reason, and leaves the options marked
// modified.
TEST_F(SetupTest, SaveThatCannotWrite_IsReportedWithItsReasonAndKeepsTheMark)
{
    FrmSetup* setup = charger();
    struct Case {
        const char* nom;
        int code;
    };
    // The form is loaded once and serves both cases. Each case must therefore put the path in its
    // own state and measure the log by difference.
    for (const Case& c : {Case{"a folder where the file should be", EISDIR}, Case{"a full disk", ENOSPC}}) {
        SCOPED_TRACE(c.nom);
        // The path may hold a file or a folder left by the previous step. The first call removes a
        // file, the second a folder, and the one that does not apply changes nothing.
        QFile::remove(fichier());
        QDir(fichier()).removeRecursively();
        if (c.code == EISDIR) {
            ASSERT_TRUE(QDir().mkpath(fichier()));
        } else {
            ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1")});
            // The simulated failure answers with the disk-full code for the settings file only and
            // 0 for any other path, so other writes, such as those of a log, go on normally.
            TextFile::setWriteFault([this](const QString& p) { return p == fichier() ? ENOSPC : 0; });
        }
        IniFile::clearCache();
        const QString raison = QString::fromLocal8Bit(std::strerror(c.code));
        // The log keeps the lines of the previous case, so counts are taken before the save and
        // subtracted afterwards.
        const int echecsAvant = compterTraces(QStringLiteral("Err: SaveSettings:"));
        const int raisonsAvant = compterTraces(QStringLiteral(" |") + raison);
        // The text includes the error code and so differs between the two cases: each save has a
        // real change to store, and the mark checked below has a cause.
        setup->TexteStreamTitre[0]->setText(QStringLiteral("Radio %1").arg(c.code));
        BoxScript boites;
        EXPECT_FALSE(setup->SaveSettings());
        // The fault is removed before the first ASSERT below. An ASSERT that fails leaves the test
        // at once, and the handler, which captures this fixture, would stay installed for the
        // tests that follow.
        TextFile::setWriteFault({});
        EXPECT_TRUE(PbBSetupModifie);
        // An ASSERT, because the next lines read element 0 of the list. One failed save must show
        // exactly one message box.
        ASSERT_EQ(boites.requests().size(), 1u);
        EXPECT_TRUE(boites.requests()[0].prompt.startsWith(
            QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans le fichier:")));
        EXPECT_TRUE(boites.requests()[0].prompt.endsWith(QStringLiteral("\r\n\r\n") + raison))
            << boites.requests()[0].prompt.toStdString();
        // A failed save logs two lines with this prefix, but the system's reason appears in only
        // one of them.
        EXPECT_EQ(compterTraces(QStringLiteral("Err: SaveSettings:")) - echecsAvant, 2);
        EXPECT_EQ(compterTraces(QStringLiteral(" |") + raison) - raisonsAvant, 1);
    }
    QDir(fichier()).removeRecursively();
}

// The network commands may hold device logins: the settings file is readable by its owner only,
// whether the first start makes it or the "Enregistrer" button rewrites a file others could read.
TEST_F(SetupTest, SettingsFile_StaysOwnerOnlyWhoeverWritesIt)
{
    // Keeps only the read and write bits of owner, group and others. On Unix, permissions() also
    // reports the rights of the current user, which would make the equality below fail.
    const auto droits = [this] {
        return QFileInfo(fichier()).permissions() &
               (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                QFileDevice::WriteOther | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const QFileDevice::Permissions proprietaire = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    FrmSetup* setup = charger();
    ASSERT_TRUE(QFileInfo::exists(fichier()));
    EXPECT_EQ(droits(), proprietaire) << "made at the first start";
    FrmSetup::Unload();

    // Opens the file to group and others for reading, which the save has to undo: keeping the
    // permissions of the file it replaces would not be enough.
    ASSERT_TRUE(
        QFile::setPermissions(fichier(), proprietaire | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    setup = charger();
    setup->TexteStreamTitre[0]->setText(QStringLiteral("Radio"));
    setup->show();
    // The save goes through a click on the button and not a direct SaveSettings call, so the
    // connection of the button is tested as well.
    QTest::mouseClick(setup->CommandSave, Qt::LeftButton);
    EXPECT_FALSE(PbBSetupModifie);
    EXPECT_EQ(cle(QStringLiteral("Stream_1"), QStringLiteral("Titre")), QStringLiteral("Radio"));
    EXPECT_EQ(droits(), proprietaire) << "saved by the Enregistrer button";
}

// A studio's file with values away from the defaults in every section, loaded, then changed from
// the options as the operator would: the save writes exactly the bytes of the reference, which the
// program wrote from the same start and the same changes.
TEST_F(SetupTest, Save_WritesTheReferenceFileByteForByte)
{
    // Any change to this list or to the changes made below alters the bytes written, so the
    // reference file has to be renewed with it.
    ecrireFichier({
        QStringLiteral("; studio de référence"),
        QStringLiteral("[Start]"),
        QStringLiteral("Largeur=1"),
        QStringLiteral("[Colonnes]"),
        QStringLiteral("NbLignes=3"),
        QStringLiteral("[Cartouches]"),
        QStringLiteral("LinkAll=0"),
        QStringLiteral("Flash=1"),
        QStringLiteral("ArmNext=1"),
        QStringLiteral("CouleurLastONAIR=1"),
        QStringLiteral("Pochette=0"),
        QStringLiteral("AffichageReduitB=1"),
        QStringLiteral("[FrmRecherche]"),
        QStringLiteral("Affichage=1"),
        QStringLiteral("[Affichage]"),
        QStringLiteral("AuDessus=1"),
        QStringLiteral("[BtnNoCartouche]"),
        QStringLiteral("Action_0=2"),
        QStringLiteral("Action_2=1"),
        QStringLiteral("[Cart_B]"),
        QStringLiteral("Visible=0"),
        QStringLiteral("ConvertirSons=1"),
        QStringLiteral("CouleurDegrade=3"),
        QStringLiteral("TitrageRDS=1"),
        QStringLiteral("Exclusif=1011"),
        QStringLiteral("AnalogLevel=-20"),
        QStringLiteral("[Clavier]"),
        QStringLiteral("Keys=") + QStringLiteral("110070").repeated(24),
        QStringLiteral("[UDP_OUT]"),
        QStringLiteral("IP_2=192.168.1.40"),
        QStringLiteral("Port_2=8002"),
        QStringLiteral("Actif_2=1"),
        QStringLiteral("[UDP_IN]"),
        QStringLiteral("Autorises_0=10.0.0.1,10.0.0.2"),
        QStringLiteral("[CorvaneONAIR]"),
        QStringLiteral("Dossier=/srv/onair/"),
        QStringLiteral("Adresse=onair.studio"),
        QStringLiteral("Port=5100"),
        QStringLiteral("[Titrage_RDS]"),
        QStringLiteral("Adresse=rds.studio"),
        QStringLiteral("Port=5101"),
        QStringLiteral("[Stream_3]"),
        QStringLiteral("Titre=Radio Nuit"),
        QStringLiteral("Adresse=http://flux/nuit"),
        QStringLiteral("[Export]"),
        QStringLiteral("Format=2"),
        QStringLiteral("Frequency=22050"),
        QStringLiteral("[Banques]"),
        QStringLiteral("Banque_05=Sports"),
        QStringLiteral("[Couleur_Texte]"),
        QStringLiteral("07=16711680"),
        QStringLiteral("[Inconnue]"),
        QStringLiteral("Garder=oui"),
    });
    FrmSetup* setup = charger();

    // These changes touch sections present in the file as well as ones it lacks, so the save has
    // to rewrite keys in place and also add some. TexteBanque[12] is Banque_13, and 0x336699 is
    // written in decimal as 3368601.
    setup->CheckColonnes[3]->setValue(1);
    setup->CheckColonnes[11]->setValue(1);
    setup->ComboTaillePolice->setListIndex(2);
    setup->CheckColonneAfficherDegrade[2]->setValue(0);
    setup->CheckColonneCorvaneONAIR[3]->setValue(1);
    setup->ComboDegrade[0]->setListIndex(2);
    setup->CheckExcluColC[0]->setValue(1);
    setup->TexteUDPIPCible[1]->setText(QStringLiteral("127.0.0.2"));
    setup->TexteUDPPortCible[1]->setText(QStringLiteral("9100"));
    setup->TexteUDPAutorises[3]->setText(QStringLiteral("127.0.0.3"));
    setup->TexteCorvaneONAIRPort[0]->setText(QStringLiteral("5200"));
    setup->TexteStreamTitre[0]->setText(QStringLiteral("Flux été"));
    setup->Option16bits->setChecked(true);
    setup->TexteBanque[12]->setText(QStringLiteral("Météo"));
    setup->ColorPickerFond[20]->setColor(0x336699);
    ASSERT_TRUE(setup->SaveSettings());

    QFile ecrit(fichier());
    ASSERT_TRUE(ecrit.open(QIODevice::ReadOnly));
    const QByteArray octets = ecrit.readAll();
    const QString reference = QStringLiteral(KX7_TESTS_DIR "/settings/data/KX7_Trelvin_reference.ini");
    QFile attendu(reference);
    // A missing reference is only noted here. The written file can then still be kept for
    // comparison before the ASSERT further down stops the test.
    const bool lu = attendu.open(QIODevice::ReadOnly);
    const QByteArray octetsAttendus = lu ? attendu.readAll() : QByteArray();
    if (!lu || octets != octetsAttendus) {
        // What was written, to compare with the reference (cmp, diff).
        QFile ecart(QDir::current().absoluteFilePath(QStringLiteral("KX7_Trelvin_reference.ecrit.ini")));
        // The copy goes to the current directory, outside the path used by the fixture, and
        // Truncate replaces the one left by an earlier run.
        if (ecart.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ecart.write(octets);
    }
    ASSERT_TRUE(lu) << reference.toStdString();
    EXPECT_TRUE(octets == octetsAttendus) << "written file kept as KX7_Trelvin_reference.ecrit.ini";
}
