// Shared by the source files of the options window: reading a key of the settings file the way
// the loading takes values, and the writer that the save uses for every key.
#pragma once

#include <cstdint>

#include <QString>

#include "common/Lib_Public.h"

namespace FrmSetupInterne {

// The value of the key in the settings file, or the default (also when no settings folder is known).
QString Lire(const QString& sSection, const QString& sCle, const QString& sDefaut);

// A text taken as a number and rounded half to even into 16 bits; overflow raises failure 6.
int16_t Nombre16(const QString& sTexte);

// A text taken as a number, brought into 0 .. nDernier, then rounded half to even.
int32_t DansLaListe(const QString& sTexte, int32_t nDernier);

// "Cart_A" .. "Cart_F" for output or column 0 .. 5.
QString SectionColonne(int nColonne);

// Every key of one save goes through one writer: a key that cannot be written is traced and
// skipped, the others are still written, and the save knows at the end whether all went well.
class Ecrivain {
public:
    explicit Ecrivain(Lib_Public::GestionErreur& err);
    void Ecrire(const QString& sSection, const QString& sCle, const QString& sValeur);
    int32_t Echecs() const { return echecs_; }
    // The system's reason for the first key that could not be written.
    const QString& Raison() const { return raison_; }

private:
    Lib_Public::GestionErreur& err_;
    QString fichier_;
    int32_t echecs_ = 0;
    QString raison_;
};

}  // namespace FrmSetupInterne
