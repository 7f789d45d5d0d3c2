// Lib_Data_Pervasive_2: the schema of the music database files and the status report.
//  - TableFichiersBTR holds, per database file number 0..70, the definition every open, create,
//    key check and call of the database uses (InitGeneralData fills it once per run);
//  - ErreurBTrieve tells the operator about a database status its caller does not handle itself,
//    with the status text, the last operations of the base and, for a damaged file, the advice to
//    restore it; its Abort answer starts the orderly shutdown of the program.
// Everything here runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

// One key segment: 1-based position in the record, length, Btrieve key attributes.
struct TypeSegmentBTR {
    int32_t Position = 0;
    int32_t Longueur = 0;
    int32_t Flags = 0;
};

// Btrieve key attributes used by the definitions.
constexpr int32_t kCleDoublons = 1;
constexpr int32_t kCleModifiable = 2;
constexpr int32_t kCleSegmentee = 16;
constexpr int32_t kCleSansCasse = 1024;

// The definition of one database file.
struct DefinitionFichierBTR {
    QString Description;
    QString NomBase;     // "KXDB" + three digits, padded with one blank to 8 characters
    QString ParStation;  // "O": one file per station (letter in the name); anything else: shared
    QString SecondFlag;  // "O" or "N"; read by no operation of the program
    int32_t LongueurEnregistrement = 0;
    int32_t TaillePage = 0;
    int32_t NbCles = 0;  // indexes, not segments
    // The segments key after key; every segment of a key but its last carries kCleSegmentee.
    std::array<TypeSegmentBTR, 8> Segments{};

    bool Definie() const { return !NomBase.trimmed().isEmpty(); }
    // The length of key nCle (sum of its segments), 0 when the file has no such key.
    int32_t LongueurCle(int16_t nCle) const;
};

constexpr int16_t kNbFichiersBTR = 71;  // file numbers 0..70
extern std::array<DefinitionFichierBTR, kNbFichiersBTR> TableFichiersBTR;

// The record length of a defined file straight from the program's schema, whether or not
// InitGeneralData has run (record buffers are sized from it); 0 for a file without definition.
int32_t LongueurEnregistrementSchema(int16_t nFichier);

namespace Lib_Data_Pervasive_2 {

// Fills the 46 definitions of TableFichiersBTR in file-number order; nothing else changes.
void InitGeneralData();

// The text of a Btrieve status, ending with one line feed; the key text is shown for 11 and 12.
QString ErreurBTrieveLibelle(int16_t nStatus, const QString& sCle);

// Reports the status now in BtrStatus for file nFichier of base nBase: marks the newest history
// line of the base with the status, and (status 80 excepted) shows the report with Abort, Retry and
// Ignore. Returns the answer (Vb::vbAbort, vbRetry or vbIgnore), 0 when no box was shown (status
// 0 and 80). Abort, and every answer to a network status (3000..3132), runs the orderly shutdown of
// the program; the caller then goes on with its own failure path. Retry asks the caller to repeat
// the operation. While nobody attends the database (Lib_Data_Pervasive::SansOperateur) the report
// is a notice and the answer 0: nothing waits for anyone.
int ErreurBTrieve(int16_t nBase, int16_t nFichier, const QString& sCle, const QString& sTag);

// The program's file name without extension, shown in the report's header.
QString NomProgramme();

}  // namespace Lib_Data_Pervasive_2
