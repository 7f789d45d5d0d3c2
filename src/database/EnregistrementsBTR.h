// The record buffers of the music database: one buffer per database file, holding the record
// exactly as the database stores it (the single-byte image: Windows-1252 text fields padded with
// blanks, little-endian integers, at fixed 1-based positions). The call entry hands the buffer
// of the file it is called for to the database and gets the record read back in it; callers fill
// it before an insert and read it after a read, field by field, through the accessors below.
// Other programs of the suite write these files; fields this program does not read are kept as
// bytes and never interpreted.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QChar>
#include <QString>

class EnregistrementBTR {
public:
    explicit EnregistrementBTR(int32_t nLongueur = 0);

    int32_t Longueur() const { return static_cast<int32_t>(octets_.size()); }
    QByteArray& Octets() { return octets_; }
    const QByteArray& Octets() const { return octets_; }
    // Replaces the image; the buffer keeps its length (cut, or completed with zero bytes).
    void setOctets(const QByteArray& octets);
    // Every byte blank (the state of a record the program starts to fill).
    void Effacer();

    // Text of nLargeur characters from the 1-based position nPosition (cut at the record's end).
    QString Texte(int32_t nPosition, int32_t nLargeur) const;
    // Writes the text left-aligned, padded with blanks or cut to nLargeur characters.
    void setTexte(int32_t nPosition, int32_t nLargeur, const QString& sTexte);
    // One character; a position beyond the record gives the NUL character.
    QChar Caractere(int32_t nPosition) const;
    void setCaractere(int32_t nPosition, QChar c);

    // Little-endian signed integers at a 1-based position.
    int16_t Entier16(int32_t nPosition) const;
    void setEntier16(int32_t nPosition, int16_t nValeur);
    int32_t Entier32(int32_t nPosition) const;
    void setEntier32(int32_t nPosition, int32_t nValeur);

private:
    QByteArray octets_;
};

// A number held as text in a record: blanks skipped, reading stops at the first character that
// cannot continue the number, an empty field reads 0.
double NombreTexte(const QString& sTexte);
// The same, rounded half to even to a whole number (0 when out of the 32-bit range).
int32_t EntierTexte(const QString& sTexte);

// File 20 Artistes, 300 bytes.
class TypeEnrArtiste : public EnregistrementBTR {
public:
    TypeEnrArtiste() : EnregistrementBTR(300) {}
    QString Code() const { return Texte(1, 5); }
    void setCode(const QString& s) { setTexte(1, 5, s); }
    QString Nom() const { return Texte(16, 30); }
    void setNom(const QString& s) { setTexte(16, 30, s); }
    QString NomExport() const { return Texte(147, 30); }
    void setNomExport(const QString& s) { setTexte(147, 30, s); }
    QString NomSuite() const { return Texte(195, 12); }
    void setNomSuite(const QString& s) { setTexte(195, 12, s); }
    // Five 5-character codes taken together.
    QString Codes() const { return Texte(276, 25); }
};

// File 21 TableCodes, 980 bytes: type, code, label, and 940 characters of data laid out by type.
class TypeEnrTableCodes : public EnregistrementBTR {
public:
    TypeEnrTableCodes() : EnregistrementBTR(980) {}
    QString Type() const { return Texte(1, 5); }
    void setType(const QString& s) { setTexte(1, 5, s); }
    QString Code() const { return Texte(6, 5); }
    void setCode(const QString& s) { setTexte(6, 5, s); }
    QString Libelle() const { return Texte(11, 30); }
    void setLibelle(const QString& s) { setTexte(11, 30, s); }
    // Data characters, counted from 1 (data character d is record position 40 + d).
    QString Donnees(int32_t d, int32_t nLargeur) const { return Texte(40 + d, nLargeur); }
    void setDonnees(int32_t d, int32_t nLargeur, const QString& s) { setTexte(40 + d, nLargeur, s); }
    // "CATEG": active flag; "CAT_2": export flag, export label, station validity code.
    QString Actif() const { return Donnees(622, 1); }
    QString Export() const { return Donnees(651, 1); }
    QString LibelleExport() const { return Donnees(652, 40); }
    QString StationValidite10() const { return Donnees(809, 10); }
};

// File 22 Morceaux, 900 bytes: the titles.
class TypeEnrMorceau : public EnregistrementBTR {
public:
    TypeEnrMorceau() : EnregistrementBTR(900) {}
    QString Code() const { return Texte(1, 8); }
    void setCode(const QString& s) { setTexte(1, 8, s); }
    QString CodeArtiste1() const { return Texte(9, 5); }
    void setCodeArtiste1(const QString& s) { setTexte(9, 5, s); }
    QString CodeArtiste2() const { return Texte(14, 5); }
    void setCodeArtiste2(const QString& s) { setTexte(14, 5, s); }
    QString Titre() const { return Texte(24, 40); }
    void setTitre(const QString& s) { setTexte(24, 40, s); }
    QString CodeCategorie() const { return Texte(69, 5); }
    void setCodeCategorie(const QString& s) { setTexte(69, 5, s); }
    QString DureeBasse() const { return Texte(104, 4); }  // low four digits of the seconds
    QString Listable() const { return Texte(207, 1); }
    void setListable(const QString& s) { setTexte(207, 1, s); }
    QString TitreSuite() const { return Texte(290, 40); }
    void setTitreSuite(const QString& s) { setTexte(290, 40, s); }
    QString TitreExport() const { return Texte(433, 1); }  // "O": file 32 has a type "03" text
    void setTitreExport(const QString& s) { setTexte(433, 1, s); }
    QString StationValidite05() const { return Texte(454, 5); }
    void setStationValidite05(const QString& s) { setTexte(454, 5, s); }
    QString DureeHaute() const { return Texte(466, 2); }  // high two digits of the seconds
    QString Video() const { return Texte(537, 1); }       // "O": file 32 has a type "04" text
    void setVideo(const QString& s) { setTexte(537, 1, s); }
    QString Version() const { return Texte(806, 20); }
    void setVersion(const QString& s) { setTexte(806, 20, s); }
    // The full title: the first part followed by its continuation (80 characters).
    QString TitreComplet() const { return Titre() + TitreSuite(); }
    // Whole seconds from the six digits 466-467 then 104-107.
    int32_t DureeSecondes() const { return EntierTexte(DureeHaute() + DureeBasse()); }
    void setDureeSecondes(int32_t nSecondes);
};

// File 26 Magnetophone, 150 bytes: where the sound of a title lies and how long it is.
class TypeEnrMagnetophone : public EnregistrementBTR {
public:
    TypeEnrMagnetophone() : EnregistrementBTR(150) {}
    QString Code() const { return Texte(1, 8); }
    void setCode(const QString& s) { setTexte(1, 8, s); }
    QString RangDossierSon() const { return Texte(112, 1); }
    void setRangDossierSon(const QString& s) { setTexte(112, 1, s); }
    int32_t DureeMs() const { return Entier32(117); }
    void setDureeMs(int32_t n) { setEntier32(117, n); }
    QString TypeFichier() const { return Texte(122, 3); }
    void setTypeFichier(const QString& s) { setTexte(122, 3, s); }
};

// File 29 ClesComplementaires, 100 bytes: additional keys of the titles.
class TypeEnrCleComplementaire : public EnregistrementBTR {
public:
    TypeEnrCleComplementaire() : EnregistrementBTR(100) {}
    QString TypeCle() const { return Texte(1, 5); }
    void setTypeCle(const QString& s) { setTexte(1, 5, s); }
    QString Valeur() const { return Texte(6, 5); }
    void setValeur(const QString& s) { setTexte(6, 5, s); }
    QString Code() const { return Texte(11, 8); }
    void setCode(const QString& s) { setTexte(11, 8, s); }
    QString TexteCle() const { return Texte(19, 40); }
    void setTexteCle(const QString& s) { setTexte(19, 40, s); }
    QString Donnees() const { return Texte(59, 42); }
    void setDonnees(const QString& s) { setTexte(59, 42, s); }
    // Data character d (1..42) is record position 58 + d.
    QString Donnee(int32_t d, int32_t nLargeur = 1) const { return Texte(58 + d, nLargeur); }
};

// File 31 Pointeurs, 50 bytes: one cue point of a title.
class TypeEnrPointeur : public EnregistrementBTR {
public:
    TypeEnrPointeur() : EnregistrementBTR(50) {}
    QString Code() const { return Texte(1, 8); }
    void setCode(const QString& s) { setTexte(1, 8, s); }
    QString TypePointeur() const { return Texte(9, 1); }
    void setTypePointeur(const QString& s) { setTexte(9, 1, s); }
    QString Sequence() const { return Texte(10, 2); }
    void setSequence(const QString& s) { setTexte(10, 2, s); }
    QString Valeur1() const { return Texte(12, 10); }
    void setValeur1(const QString& s) { setTexte(12, 10, s); }
    QString Valeur2() const { return Texte(22, 10); }
    void setValeur2(const QString& s) { setTexte(22, 10, s); }
    QString Signe() const { return Texte(32, 2); }  // "--" negative; the send number of type 6
    void setSigne(const QString& s) { setTexte(32, 2, s); }
};

// File 32 Renseignements, 250 bytes: texts of a title (export title "03", video file "04").
class TypeEnrRenseignement : public EnregistrementBTR {
public:
    TypeEnrRenseignement() : EnregistrementBTR(250) {}
    QString Code() const { return Texte(1, 8); }
    void setCode(const QString& s) { setTexte(1, 8, s); }
    QString TypeTexte() const { return Texte(9, 2); }
    void setTypeTexte(const QString& s) { setTexte(9, 2, s); }
    QString TexteRenseignement() const { return Texte(11, 240); }
    void setTexteRenseignement(const QString& s) { setTexte(11, 240, s); }
};

// File 35 HistoriqueEvenements, 400 bytes: the programmed events (music log).
class TypeEnrEvenementProgramme : public EnregistrementBTR {
public:
    TypeEnrEvenementProgramme() : EnregistrementBTR(400) {}
    QString DateEvenement() const { return Texte(1, 8); }
    QString Heure() const { return Texte(9, 2); }
    QString TypeEvenement() const { return Texte(11, 3); }
    QString Minute() const { return Texte(14, 2); }
    QString Seconde() const { return Texte(16, 2); }
    QString Suite() const { return Texte(18, 2); }
    QString Nature() const { return Texte(32, 3); }
    QString Reference1() const { return Texte(38, 8); }
    QString Reference2() const { return Texte(46, 10); }
    QString Reference3() const { return Texte(56, 13); }
};

extern TypeEnrArtiste EnrArtiste;
extern TypeEnrTableCodes EnrTableCodes;
extern TypeEnrMorceau EnrMorceau;
extern TypeEnrMagnetophone EnrMagnetophone;
extern TypeEnrCleComplementaire EnrCleComplementaire;
extern TypeEnrPointeur EnrPointeur;
extern TypeEnrRenseignement EnrRenseignement;
extern TypeEnrEvenementProgramme EnrEvenementProgramme;
// File 55, the now-playing record; its fields are laid out by the now-playing notice.
extern EnregistrementBTR EnrEnvoiOnAir;

// The record buffer of a database file, nullptr for the numbers that have none (9 to 11, 14 to
// 16, 18, 36, 38, 39, 50 to 54, above 55, negative). Files not listed above have an opaque buffer
// of their record length.
EnregistrementBTR* TamponFichierBTR(int16_t nFichier);

// Compares two key texts as the database orders them: byte by byte of their Windows-1252 form,
// unsigned, a shorter text first when it is a prefix of the other (<0, 0, >0).
int ComparerClesBTR(const QString& sCle1, const QString& sCle2);
