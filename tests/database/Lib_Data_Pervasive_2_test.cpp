// File definitions, file names and create layouts; opening and closing on the demo suite;
// the missing client; the status texts and the status report.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "SuiteDemo.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "database/EnregistrementsBTR.h"
#include "network/Frm_MainBis.h"
#include "support/BoxScript.h"

using namespace Lib_Data_Pervasive;
using Lib_Data_Pervasive_2::ErreurBTrieve;
using Lib_Data_Pervasive_2::ErreurBTrieveLibelle;

namespace {

// Copies the shared layout as it stands at the moment of the call, so it is taken afresh after
// each InitStructureFichierBTR. The offsets in the checks count from the start of this copy.
QByteArray spec()
{
    return QByteArray(reinterpret_cast<const char*>(SpecCreationBTR.data()),
                      qsizetype(SpecCreationBTR.size()));
}

// The open flags, paths, record lengths, history and client hook are shared by the whole process,
// so the fixture resets them before and after each test.
class DefinitionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReinitialiserEtat();
        Lib_Data_Pervasive_2::InitGeneralData();
        PbBQuitterApplication = false;
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }
    void TearDown() override
    {
        // An empty function takes the scripted client out. Several scripts hold references to
        // locals of the test body, which are gone by now, so this comes before anything else that
        // might call the client.
        SetClientBTR({});
        Btrieve::setClientDisabled(false);
        PbBQuitterApplication = false;
        ReinitialiserEtat();
    }
};

TEST_F(DefinitionsTest, Table_Holds46DefinedFilesWithTheirKeyLengths)
{
    int definis = 0;
    for (const auto& d : TableFichiersBTR)
        definis += d.Definie() ? 1 : 0;
    EXPECT_EQ(definis, 46);
    struct Cas {
        int16_t fichier, cle;
        int32_t longueur;
    };
    // Each row is file, key and length. Segments of one key are added up: key 1 of file 29 gives
    // 30, the 10 and 20 of its two segments in the create layout further down. The last row asks
    // file 22 for key 6 and expects 0, a value callers have to be ready for.
    for (const Cas& c : std::vector<Cas>{{20, 0, 5},
                                         {20, 2, 20},
                                         {20, 3, 21},
                                         {21, 0, 10},
                                         {21, 1, 15},
                                         {22, 0, 8},
                                         {22, 5, 20},
                                         {26, 0, 8},
                                         {29, 0, 18},
                                         {29, 1, 30},
                                         {29, 2, 8},
                                         {31, 0, 11},
                                         {32, 0, 10},
                                         {35, 0, 19},
                                         {35, 2, 16},
                                         {22, 6, 0}}) {
        SCOPED_TRACE(testing::Message() << c.fichier << "/" << c.cle);
        EXPECT_EQ(TableFichiersBTR[size_t(c.fichier)].LongueurCle(c.cle), c.longueur);
    }
    EXPECT_EQ(TableFichiersBTR[22].Description, QStringLiteral("Morceaux"));
    EXPECT_EQ(TableFichiersBTR[22].NomBase, QStringLiteral("KXDB022 "));
}

TEST_F(DefinitionsTest, FileNames_CarryTheStationLetterOfPerStationFiles)
{
    struct Cas {
        int16_t fichier, station;
        const char* nom;
    };
    // The station counts from 0 here and its letter is 'A' plus that number: 0 gives A, 19 gives
    // T. The letter takes the place of the first of the three digits, so file 22 of station 0 is
    // KXDBA22 instead of KXDB022. Files 37 and 0 keep all three digits.
    for (const Cas& c : std::vector<Cas>{{22, 0, "KXDBA22.bt6"},
                                         {22, 19, "KXDBT22.bt6"},
                                         {37, 0, "KXDB037.bt6"},
                                         {37, 7, "KXDB037.bt6"},
                                         {0, 3, "KXDB000.bt6"},
                                         {55, 1, "KXDBB55.bt6"}}) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(NomFichierBTR(c.fichier, c.station), QString::fromLatin1(c.nom));
    }
}

TEST_F(DefinitionsTest, CreateLayout_Bytes)
{
    InitStructureFichierBTR(47, true);
    // The layout is made of 16-bit words with the low byte first. F20F is 0x0FF2, a record length
    // of 4082; 0010 is 0x1000, a page of 4096 bytes; 0100 is one key. The word at offset 10 holds
    // the file flags.
    EXPECT_EQ(spec().left(16), QByteArray::fromHex("F20F0010010000000000080000000000"));
    // Key segments follow from offset 16, sixteen bytes each, starting with position, length and
    // flags. Positions count from 1, so 0100 0B00 is a segment of 11 bytes at the very start of
    // the record.
    EXPECT_EQ(spec().mid(16, 16), QByteArray::fromHex("01000B00020000000000000000000000"));
    EXPECT_EQ(spec().mid(32), QByteArray(128, '\0'));

    // Passing false turns the flags word at offset 10 from 0800 into zero.
    InitStructureFichierBTR(47, false);
    EXPECT_EQ(spec().mid(10, 2), QByteArray(2, '\0'));

    // File 29: three keys, four segments; key 1 has two.
    InitStructureFichierBTR(29, true);
    EXPECT_EQ(spec().mid(4, 2), QByteArray::fromHex("0300"));
    EXPECT_EQ(spec().mid(16, 6), QByteArray::fromHex("010012000300"));
    // Key 1 spans this slot and the next. Its flags 1304 are 0x0413, where bit 0x10 tells Btrieve
    // that another segment of the same key follows; the next slot has 0x0403, without that bit,
    // and ends the key. That is why the third key starts in the fourth slot, at offset 64.
    EXPECT_EQ(spec().mid(32, 6), QByteArray::fromHex("01000A001304"));
    EXPECT_EQ(spec().mid(48, 6), QByteArray::fromHex("130014000304"));
    EXPECT_EQ(spec().mid(64, 6), QByteArray::fromHex("0B0008000300"));

    // One key after four segments: the others are zero again, and so is the ninth, always.
    InitStructureFichierBTR(49, true);
    EXPECT_EQ(spec().mid(16, 6), QByteArray::fromHex("010008000200"));
    EXPECT_EQ(spec().mid(32), QByteArray(128, '\0'));
}

TEST_F(DefinitionsTest, Creation_PassesTheLayoutLength160AndKeyZero)
{
    int32_t longueur = 0;
    int16_t cle = -1;
    QByteArray chemin;
    // The script answers success without creating a file. In a create call the key buffer carries
    // the path, not a key.
    SetClientBTR([&](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize>, std::span<uint8_t>,
                     int32_t& l, std::span<uint8_t> k, int16_t lk, int16_t nk) -> int16_t {
        EXPECT_EQ(op, 14);
        longueur = l;
        cle = nk;
        // Cut at the length the caller passed, so the comparison below also fixes that this length
        // is the 18 bytes of the path, with no terminator counted.
        chemin = QByteArray(reinterpret_cast<const char*>(k.data()), lk);
        return 0;
    });
    InitStructureFichierBTR(12, true);  // seven keys
    EXPECT_EQ(CreationStructureVide(QStringLiteral("/tmp/x/KXDB012.bt6")), 0);
    // Seven keys are in use, yet the size is that of the whole layout, a head and nine segment
    // slots: 16 + 9 x 16 = 160 bytes.
    EXPECT_EQ(longueur, 160);
    EXPECT_EQ(cle, 0);
    EXPECT_EQ(chemin, QByteArray("/tmp/x/KXDB012.bt6"));
}

TEST_F(DefinitionsTest, Opening_TheDemoSuiteBaseForItsTwoStations)
{
    SuiteDemo::ouvrir();
    for (int16_t s : {1, 2})
        for (int16_t f : DemoSuite::FichiersOuverts()) {
            SCOPED_TRACE(testing::Message() << f << " station " << s);
            // An open file is marked -1 and a closed one 0, so code that compares the flag with 1
            // would take an open file for a closed one. The indexes are base, station, file.
            EXPECT_EQ(FichiersBTROuverts[0][size_t(s)][size_t(f)], -1);
        }
    // This table is indexed base, file, station, unlike the flags above. Stations count from 1
    // here while the name letters start at A, so station 1 has KXDBA22.
    EXPECT_EQ(CheminsFichiersBTR[0][22][1], SuiteDemo::suite().dossierData + QStringLiteral("KXDBA22.bt6"));
    EXPECT_EQ(LongueursEnrBTR[22], 900);
    // The shared file 37 is listed once as opened, and opened for each station.
    EXPECT_EQ(ListeFichiersOuverts.count(SuiteDemo::suite().dossierData + QStringLiteral("KXDB037.bt6")), 1);

    // A named variable is needed since BTRieve writes the key it read back into it. The check
    // below therefore compares the record with the suite's own list and not with cle.
    QString cle = SuiteDemo::suite().titres.first();
    BTRieve(0, kBtrGetEqual, cle, 0, 22, 2, QStringLiteral("Test"));
    EXPECT_EQ(BtrStatus, 0);
    EXPECT_EQ(EnrMorceau.Code(), SuiteDemo::suite().titres.first());

    SuiteDemo::fermer();
    for (int16_t f : DemoSuite::FichiersOuverts())
        EXPECT_EQ(FichiersBTROuverts[0][1][size_t(f)], 0);
}

TEST_F(DefinitionsTest, Opening_CreatesOnlyFiles37And40To49AndSkipsOthersSilently)
{
    QTemporaryDir dossier;
    DossierData = dossier.path() + QStringLiteral("/");
    QFile vide(DossierData + QStringLiteral("KXDBA47.bt6"));
    ASSERT_TRUE(vide.open(QIODevice::WriteOnly));  // an empty file counts as missing
    vide.close();
    BoxScript boites;
    // File 47 stands for those that are created on demand and 22 for the rest: the same call makes
    // and opens the first, and leaves the flag of the second at 0 without a box.
    FichierPervasiveOuvrir(0, 1, 1, 47);
    FichierPervasiveOuvrir(0, 1, 1, 22);
    EXPECT_EQ(FichiersBTROuverts[0][1][47], -1);
    EXPECT_EQ(FichiersBTROuverts[0][1][22], 0);
    EXPECT_GT(QFileInfo(DossierData + QStringLiteral("KXDBA47.bt6")).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(DossierData + QStringLiteral("KXDBA22.bt6")));
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_EQ(Frm_MainBis::instance()
                  ->ListeLogTemp.lignes()
                  .filter(QStringLiteral("Create empty structure"))
                  .size(),
              1);

    // An empty range fills the layout and opens nothing.
    SpecCreationBTR.fill(0);
    // Stations 3 to 2 make an empty range. The layout was zeroed just before, so 8403, which is
    // 0x0384 or 900, the record length of file 22, can only come from this call.
    FichierPervasiveOuvrir(0, 3, 2, 22);
    EXPECT_EQ(spec().left(2), QByteArray::fromHex("8403"));
    FichierPervasiveFermer(0, 1, 1, 22);  // never opened: nothing happens
    FichierPervasiveFermer(0, 1, 1, 47);
    EXPECT_EQ(FichiersBTROuverts[0][1][47], 0);
}

TEST_F(DefinitionsTest, FailedOpen_WritesItsHistoryLineAndIsReported)
{
    QTemporaryDir dossier;
    DossierData = dossier.path() + QStringLiteral("/");
    // The file needs some content, since an empty one counts as missing and would be passed over
    // without reaching the client.
    QFile f(DossierData + QStringLiteral("KXDBA22.bt6"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    SetClientBTR([](int16_t, std::span<uint8_t, Btrieve::PositionBlockSize>, std::span<uint8_t>, int32_t&,
                    std::span<uint8_t>, int16_t, int16_t) -> int16_t { return 46; });
    BoxScript boites;
    boites.answer(Vb::vbIgnore);
    boites.answer(Vb::vbIgnore);  // the report's default, Abort, would end the test program
    FichierPervasiveOuvrir(0, 1, 1, 22);
    EXPECT_EQ(FichiersBTROuverts[0][1][22], 0);
    const QString chemin = DossierData + QStringLiteral("KXDBA22.bt6");
    EXPECT_EQ(HistoriqueOperationsBTR[0][0],
              QStringLiteral("S:00046 File:22 Station:1 OP:00 K:00 [") + chemin + QStringLiteral("]"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_TRUE(boites.requests()[0].prompt.contains(
        QStringLiteral("Err: 46: Access to the requested file is denied (File locked ?)\n")));

    // A file gone before its open: status 12 with the path, no client call.
    int appels = 0;
    // The product is 0 whatever the count, so the script records the call and would answer
    // success. Status 12 can then only come from a check made before the client is asked.
    SetClientBTR([&](int16_t, std::span<uint8_t, Btrieve::PositionBlockSize>, std::span<uint8_t>, int32_t&,
                     std::span<uint8_t>, int16_t, int16_t) -> int16_t { return int16_t(++appels * 0); });
    int32_t longueur = 900;
    EXPECT_FALSE(OuvertureFichierBTrieve(0, 22, DossierData + QStringLiteral("KXDBA99.bt6"), longueur, 1, 0));
    EXPECT_EQ(appels, 0);
    EXPECT_TRUE(HistoriqueOperationsBTR[0][0].startsWith(QStringLiteral("S:00012 File:22 (") + DossierData));
    EXPECT_TRUE(boites.requests().back().prompt.contains(
        QStringLiteral("Err: 12: The MicroKernel cannot find the specified file (") + DossierData));
}

TEST_F(DefinitionsTest, FileLockedAtTheOpen_IsWaitedForAndOnlyALockThatOutlastsTheWaitsIsReported)
{
    QTemporaryDir dossier;
    DossierData = dossier.path() + QStringLiteral("/");
    // The layout must be filled before the files are created, because CreationStructureVide is
    // given a path only and sends what SpecCreationBTR holds at that moment.
    InitStructureFichierBTR(22, true);
    // NomFichierBTR counts stations from 0 and FichierPervasiveOuvrir from 1, so cheminA is the
    // file that station 1 opens and cheminB the one of station 2.
    const QString cheminA = DossierData + NomFichierBTR(22, 0);
    const QString cheminB = DossierData + NomFichierBTR(22, 1);
    ASSERT_EQ(CreationStructureVide(cheminA), 0);
    ASSERT_EQ(CreationStructureVide(cheminB), 0);

    // Another station: a connection of its own holding the file's write lock, as a station that
    // writes the file at that moment does.
    auto verrouiller = [](const QString& chemin) {
        sqlite3* autre = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(chemin).constData(), &autre), SQLITE_OK);
        // EXCLUSIVE takes the lock at once; a plain BEGIN would take none until the first
        // statement that touches the file.
        EXPECT_EQ(sqlite3_exec(autre, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        return autre;
    };
    // Takes the pointer by reference and clears it, so a second call does nothing. The client
    // script may free the lock during an attempt, and the test calls this again afterwards in case
    // that attempt was not reached.
    auto liberer = [](sqlite3*& autre) {
        if (!autre)
            return;
        sqlite3_exec(autre, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(autre);
        autre = nullptr;
    };

    // The real client answers; the test counts the opens and their times on the program's clock,
    // which moves on every reading so that the waits end after a few passes.
    int64_t horloge = 0;
    Lib_Systeme::SetClockSource([&] { return horloge += 50; });
    std::vector<int64_t> ouvertures;
    sqlite3* verrou = nullptr;
    size_t liberation = 0;  // the attempt that finds the lock gone (0: never)
    size_t quitter = 0;     // the attempt during which the run is asked to end (0: never)
    SetClientBTR([&](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                     std::span<uint8_t> donnees, int32_t& longueur, std::span<uint8_t> cle,
                     int16_t longueurCle, int16_t noCle) -> int16_t {
        // Only opens are counted; other operations go straight through. The lock is freed before
        // the real client is called, so the attempt numbered liberation already succeeds. quitter
        // raises the flag during its attempt, which still meets the lock, so it is the wait after
        // it that has to notice. The list holds at least one entry by then, so a value of 0
        // matches no attempt.
        if (op == Btrieve::Op::Open) {
            ouvertures.push_back(horloge);
            if (ouvertures.size() == liberation)
                liberer(verrou);
            if (ouvertures.size() == quitter)
                PbBQuitterApplication = true;
        }
        return BTRCALL(op, bloc, donnees, longueur, cle, longueurCle, noCle);
    });

    {
        SCOPED_TRACE("the lock goes during the waits: the file opens, nobody is told");
        BoxScript boites;
        boites.answer(Vb::vbIgnore);  // a box would be a fault; it must not end the program
        verrou = verrouiller(cheminA);
        liberation = 3;
        FichierPervasiveOuvrir(0, 1, 1, 22);
        liberer(verrou);
        EXPECT_EQ(FichiersBTROuverts[0][1][22], -1);
        // Two attempts meet the lock and the third finds it gone, which leaves two gaps to
        // measure. Each must be at least 1000 on the clock, about twenty readings at 50 a reading.
        ASSERT_EQ(ouvertures.size(), 3u);
        for (size_t i = 1; i < ouvertures.size(); ++i)
            EXPECT_GE(ouvertures[i] - ouvertures[i - 1], 1000);
        EXPECT_TRUE(boites.requests().empty());
        EXPECT_TRUE(HistoriqueOperationsBTR[0][0].isEmpty());
        // The file was created empty, so no key can be found in it. That answer shows that the
        // call got through to an open file; a closed one is refused with status 20.
        QString cle = QStringLiteral("00000001");
        BTRieve(0, kBtrGetEqual, cle, 0, 22, 1, QStringLiteral("Test"));
        EXPECT_EQ(BtrStatus, Btrieve::Status::KeyNotFound);  // the open file answers
    }
    {
        SCOPED_TRACE("a lock that outlasts ten waits: the open fails as any failed open does");
        BoxScript boites;
        boites.answer(Vb::vbIgnore);
        ouvertures.clear();
        verrou = verrouiller(cheminB);
        liberation = 0;
        FichierPervasiveOuvrir(0, 2, 2, 22);
        liberer(verrou);
        EXPECT_EQ(FichiersBTROuverts[0][2][22], 0);
        // One first attempt and one after each of the ten waits.
        EXPECT_EQ(ouvertures.size(), 11u);
        EXPECT_EQ(HistoriqueOperationsBTR[0][0],
                  QStringLiteral("S:00085 File:22 Station:2 OP:00 K:00 [") + cheminB + QStringLiteral("]"));
        ASSERT_EQ(boites.requests().size(), 1u);
        EXPECT_TRUE(boites.requests()[0].prompt.contains(QStringLiteral("Err: 85")));
        EXPECT_FALSE(PbBQuitterApplication);
    }
    {
        SCOPED_TRACE("the run ends during the waits: no more attempts, nobody is asked anything");
        BoxScript boites;
        boites.answer(Vb::vbIgnore);
        ouvertures.clear();
        verrou = verrouiller(cheminB);
        liberation = 0;
        quitter = 2;
        FichierPervasiveOuvrir(0, 2, 2, 22);
        liberer(verrou);
        EXPECT_EQ(FichiersBTROuverts[0][2][22], 0);
        // The flag goes up during the second attempt, so the third is not made although the lock
        // is still there.
        EXPECT_EQ(ouvertures.size(), 2u);
        EXPECT_TRUE(boites.requests().empty());
        PbBQuitterApplication = false;
    }
    // The clock source refers to a local of this test and has to go before that local does.
    Lib_Systeme::SetClockSource({});
    FichierPervasiveFermer(0, 1, 1, 22);
}

// While the program runs a start or a bank load nobody attends the database: another station's
// lock is tried once and passed over without a word (the caller tries again later), and a damaged
// file is told by a notice. Outside such a run (a search the operator started) the damaged file is
// a question, as ever.
TEST_F(DefinitionsTest, NobodyAttending_ALockIsNotWaitedForAndADamagedFileIsANotice)
{
    QTemporaryDir dossier;
    DossierData = dossier.path() + QStringLiteral("/");
    InitStructureFichierBTR(22, true);
    const QString verrouille = DossierData + NomFichierBTR(22, 0);
    ASSERT_EQ(CreationStructureVide(verrouille), 0);
    QFile abime(DossierData + NomFichierBTR(22, 1));
    ASSERT_TRUE(abime.open(QIODevice::WriteOnly));
    abime.write(QByteArray(8192, '\x5A'));
    abime.close();
    sqlite3* autre = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(verrouille).constData(), &autre), SQLITE_OK);
    // The lock is held to the end of the test, so a second attempt would fail as well; the count
    // of opens is what shows that none was made.
    ASSERT_EQ(sqlite3_exec(autre, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    int ouvertures = 0;
    SetClientBTR([&](int16_t op, std::span<uint8_t, Btrieve::PositionBlockSize> bloc,
                     std::span<uint8_t> donnees, int32_t& longueur, std::span<uint8_t> cle,
                     int16_t longueurCle, int16_t noCle) -> int16_t {
        ouvertures += op == Btrieve::Op::Open ? 1 : 0;
        return BTRCALL(op, bloc, donnees, longueur, cle, longueurCle, noCle);
    });

    SetSansOperateur([] { return true; });
    {
        SCOPED_TRACE("a start or a bank load");
        BoxScript boites;
        EXPECT_EQ(FichierPervasiveOuvrir(0, 1, 1, 22), Btrieve::Status::FileInUse);
        EXPECT_EQ(ouvertures, 1);
        EXPECT_EQ(FichiersBTROuverts[0][1][22], 0);
        EXPECT_TRUE(boites.requests().empty());
        EXPECT_EQ(FichierPervasiveOuvrir(0, 2, 2, 22), Btrieve::Status::NotABtrieveFile);
        ASSERT_EQ(boites.requests().size(), 1u);
        // A notice does not wait for an answer, so none is scripted in this block. The question in
        // the next one does wait, and would fall back to Abort without one.
        EXPECT_FALSE(boites.requests()[0].waits);
        EXPECT_TRUE(boites.requests()[0].prompt.contains(QStringLiteral("Err: 30")));
    }
    // The program's own hook again: nothing runs in this test program.
    Frm_Main::InstallerHote();
    {
        SCOPED_TRACE("the operator's own call");
        BoxScript boites;
        boites.answer(Vb::vbIgnore);
        FichierPervasiveOuvrir(0, 2, 2, 22);
        ASSERT_EQ(boites.requests().size(), 1u);
        EXPECT_TRUE(boites.requests()[0].waits);
        // The low three bits of a message box style hold the button set; the mask drops the icon
        // and the other options.
        EXPECT_EQ(boites.requests()[0].style & 7, Vb::vbAbortRetryIgnore);
    }
    sqlite3_exec(autre, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(autre);
}

TEST_F(DefinitionsTest, MissingClient_LeavesSuiteModeOnceReportedAndOpensNothing)
{
    Btrieve::setClientDisabled(true);
    BoxScript boites;
    SuiteDemo::suite();
    DossierData = SuiteDemo::suite().dossierData;
    FichierPervasiveOuvrir(0, 1, 2, 20);
    FichierPervasiveOuvrir(0, 1, 2, 21);
    EXPECT_TRUE(BtrieveAbsent);
    EXPECT_TRUE(BtrieveAbsentSignale);
    EXPECT_EQ(FichiersBTROuverts[0][1][20], 0);
    EXPECT_EQ(FichiersBTROuverts[0][2][20], 0);
    // Two files for two stations are asked for, yet the log gets one line: BtrieveAbsentSignale is
    // set by then.
    EXPECT_EQ(Frm_MainBis::instance()->ListeLogTemp.lignes().filter(QStringLiteral("Err: 53")).size(), 1);
    EXPECT_TRUE(boites.requests().empty());
}

// ---- Status report ------------------------------------------------------------------------------

TEST_F(DefinitionsTest, StatusTexts)
{
    struct Cas {
        int16_t status;
        const char* texte;
    };
    // The extra text appears in brackets for 11 and 12 alone among these rows; the others drop it.
    // 3000 and 84 have no wording and give just their number, while 3103 and 3132 share one.
    for (const Cas& c :
         std::vector<Cas>{{1, "Err: 1: The operation parameter is invalid\n"},
                          {4, "Err: 4: The application cannot find the key value\n"},
                          {11, "Err: 11: The specified filename is invalid (K)\n"},
                          {12, "Err: 12: The MicroKernel cannot find the specified file (K)\n"},
                          {30, "Err: 30: The file specified is not a MicroKernel file\n"},
                          {2007, "Err: 2007: A pointer parameter is invalid\n"},
                          {3000, "Err: 3000\n"},
                          {3103, "Err: 3103: Network error\n"},
                          {3132, "Err: 3132: Network error\n"},
                          {84, "Err: 84\n"}}) {
        EXPECT_EQ(ErreurBTrieveLibelle(c.status, QStringLiteral("K")), QString::fromUtf8(c.texte));
    }
}

TEST_F(DefinitionsTest, Report_ShowsTheStatusTheMarkedHistoryAndTheRestoreAdvice)
{
    // Lines are added at the front: B comes after A and so stands as number 0 in the report, with
    // A pushed to 1.
    AjouterHistorique(0, QStringLiteral("File:22 Station:1 OP:05 K:00 [A] [X]"));
    AjouterHistorique(0, QStringLiteral("File:22 Station:1 OP:05 K:00 [B] [Y]"));
    BoxScript boites;
    boites.answer(Vb::vbIgnore);
    // ErreurBTrieve takes the status from this global and not from an argument, so it has to be
    // set before the call.
    BtrStatus = 46;
    EXPECT_EQ(ErreurBTrieve(0, 22, QStringLiteral("B"), QStringLiteral("Appelant:Tag")), Vb::vbIgnore);
    ASSERT_EQ(boites.requests().size(), 1u);
    const Vb::BoxRequest& r = boites.requests()[0];
    EXPECT_EQ(r.style, Vb::vbAbortRetryIgnore + Vb::vbCritical + Vb::vbMsgBoxSetForeground);
    const QStringList lignes = r.prompt.split(u'\n');
    ASSERT_GE(lignes.size(), 5);
    EXPECT_TRUE(lignes[0].startsWith(QStringLiteral("Fichier:   (KX7_Trelvin)  (")));
    EXPECT_EQ(lignes[1], QStringLiteral("Err: 46: Access to the requested file is denied (File locked ?)"));
    EXPECT_EQ(lignes[2], QString());
    EXPECT_EQ(lignes[3], QStringLiteral(" 0>S:00046 File:22 Station:1 OP:05 K:00 [B] [Y]"));
    EXPECT_EQ(lignes[4], QStringLiteral(" 1>File:22 Station:1 OP:05 K:00 [A] [X]"));
    EXPECT_FALSE(r.prompt.contains(QStringLiteral("Appelant:Tag")));
    EXPECT_FALSE(r.prompt.contains(QStringLiteral("restauration")));
    EXPECT_FALSE(PbBQuitterApplication);

    // A second report keeps the first mark; a damaged file gets the advice.
    BtrStatus = 2;
    boites.answer(Vb::vbRetry);
    EXPECT_EQ(ErreurBTrieve(0, 22, QStringLiteral("B"), QString()), Vb::vbRetry);
    EXPECT_TRUE(HistoriqueOperationsBTR[0][0].startsWith(QStringLiteral("S:00046 ")));
    EXPECT_TRUE(boites.requests().back().prompt.endsWith(
        QStringLiteral("\nFaîtes une restauration de ce fichier\n")));
    EXPECT_FALSE(PbBQuitterApplication);
}

TEST_F(DefinitionsTest, Report_OfZeroAndConflictShowsNothing_EmptyHistoryGetsItsMark)
{
    BoxScript boites;
    BtrStatus = 0;
    EXPECT_EQ(ErreurBTrieve(0, 22, QString(), QString()), 0);
    EXPECT_TRUE(HistoriqueOperationsBTR[0][0].isEmpty());
    BtrStatus = 80;
    // Base 1 has a history of its own, empty until now, so the mark stands alone with nothing
    // after its blank. Status 0 above left the history of base 0 unmarked.
    EXPECT_EQ(ErreurBTrieve(1, 22, QString(), QString()), 0);
    EXPECT_EQ(HistoriqueOperationsBTR[1][0], QStringLiteral("S:00080 "));
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(DefinitionsTest, Report_AbortAndNetworkStatusesRunTheOrderlyShutdown)
{
    struct Cas {
        int16_t status;
        int reponse;
        bool fin;
    };
    // For status 46 the answer decides: Abort ends the run, Retry does not. For 3050 and 3110 the
    // run ends even though the answers are Ignore and Retry.
    for (const Cas& c : std::vector<Cas>{{46, Vb::vbAbort, true},
                                         {46, Vb::vbRetry, false},
                                         {3050, Vb::vbIgnore, true},
                                         {3110, Vb::vbRetry, true}}) {
        SCOPED_TRACE(c.status);
        // The shutdown's end is counted instead of ending the test program.
        int fins = 0;
        const Frm_Main::FinProcessus fin = Frm_Main::SetFinProcessus([&] { ++fins; });
        // The first case leaves PbBQuitterApplication raised and the second expects it down, so
        // the shutdown state is put back before each case.
        Frm_Main::ReinitialiserFermeture();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        BoxScript boites;
        boites.answer(c.reponse);
        BtrStatus = c.status;
        ErreurBTrieve(0, 22, QString(), QString());
        EXPECT_EQ(PbBQuitterApplication, c.fin);
        EXPECT_EQ(fins, c.fin ? 1 : 0);
        const bool reseau = c.status >= 3000;
        EXPECT_EQ(
            Frm_MainBis::instance()->ListeLogTemp.lignes().filter(QStringLiteral("Network Pervasive")).size(),
            reseau ? 1 : 0);
        // The handler installed above refers to fins, which ends with this pass of the loop, so
        // the former one goes back first.
        Frm_Main::SetFinProcessus(fin);
    }
    Frm_Main::ReinitialiserFermeture();
}

}  // namespace
