#include "common/Lib_Public.h"

#include <new>
#include <stdexcept>

#include <QCoreApplication>
#include <QFileInfo>

bool PbBQuitterApplication = false;
int32_t PbLErrNumber = 0;
QString PbSErrSource;
QString PbSErrDescription;
int32_t PbLErrLine = 0;
int32_t PbLTailleFichier = 0;
TypeRepFicExt PbTRepFicExt;

namespace Lib_Public {

// ---------------------------------------------------------------------------------------------
// Failures.

ErreurVb::ErreurVb(int32_t number, const QString& description, const QString& source)
    : Number(number),
      Description(description.isEmpty() ? DescriptionErreurVb(number) : description),
      Source(source.isEmpty() ? SourceProgramme() : source),
      what_(Description.toStdString())
{
}

void Err_Raise(int32_t number, const QString& description, const QString& source)
{
    throw ErreurVb(number, description, source);
}

QString SourceProgramme()
{
    return QStringLiteral("KX7_Trelvin");
}

QString DescriptionErreurVb(int32_t number)
{
    switch (number) {
        case 3:
            return QStringLiteral("Return sans GoSub");
        case 5:
            return QStringLiteral("Appel de procédure ou argument incorrect");
        case 6:
            return QStringLiteral("Dépassement de capacité");
        case 7:
            return QStringLiteral("Mémoire insuffisante");
        case 9:
            return QStringLiteral("L'indice n'appartient pas à la sélection");
        case 11:
            return QStringLiteral("Division par zéro");
        case 13:
            return QStringLiteral("Incompatibilité de type");
        case 52:
            return QStringLiteral("Nom ou numéro de fichier incorrect");
        case 53:
            return QStringLiteral("Fichier introuvable");
        case 54:
            return QStringLiteral("Mode d'accès au fichier incorrect");
        case 55:
            return QStringLiteral("Fichier déjà ouvert");
        case 57:
            return QStringLiteral("Erreur d'entrée/sortie de périphérique");
        case 58:
            return QStringLiteral("Ce fichier existe déjà");
        case 61:
            return QStringLiteral("Disque plein");
        case 62:
            return QStringLiteral("L'entrée dépasse la fin de fichier");
        case 67:
            return QStringLiteral("Trop de fichiers");
        case 68:
            return QStringLiteral("Périphérique non disponible");
        case 70:
            return QStringLiteral("Permission refusée");
        case 71:
            return QStringLiteral("Disque non prêt");
        case 75:
            return QStringLiteral("Erreur d'accès au chemin/fichier");
        case 76:
            return QStringLiteral("Chemin d'accès introuvable");
        case 91:
            return QStringLiteral("Variable objet ou variable de bloc With non définie");
        case 94:
            return QStringLiteral("Utilisation incorrecte de Null");
        case 380:
            return QStringLiteral("Valeur de propriété incorrecte");
        case 401:
            return QStringLiteral(
                "Impossible d'afficher une feuille non modale lorsqu'une feuille modale est affichée");
        case 402:
            return QStringLiteral("La feuille modale au premier plan doit d'abord être fermée ou masquée");
        case 429:
            return QStringLiteral("Un composant ActiveX ne peut pas créer d'objet");
        case 438:
            return QStringLiteral("Cet objet ne gère pas cette propriété ou méthode");
        default:
            return QStringLiteral("Erreur définie par l'application ou par l'objet");
    }
}

GestionErreur::GestionErreur(const QString& sTag, int16_t nListe) : tag_(sTag), liste_(nListe) {}

void GestionErreur::Enregistrer(const std::exception& e)
{
    if (const auto* vb = dynamic_cast<const ErreurVb*>(&e)) {
        Enregistrer(vb->Number, vb->Description, vb->Source);
        return;
    }
    // Failures of the C++ library get the number the run time gave the same kind of failure.
    int32_t number = 5;
    if (dynamic_cast<const std::bad_alloc*>(&e))
        number = 7;
    else if (dynamic_cast<const std::out_of_range*>(&e))
        number = 9;
    else if (dynamic_cast<const std::overflow_error*>(&e) || dynamic_cast<const std::range_error*>(&e))
        number = 6;
    Enregistrer(number, QString::fromLocal8Bit(e.what()), SourceProgramme());
}

void GestionErreur::Enregistrer(int32_t number, const QString& description, const QString& source)
{
    PbLErrNumber = number;
    PbSErrSource = source.isEmpty() ? SourceProgramme() : source;
    PbSErrDescription = description.isEmpty() ? DescriptionErreurVb(number) : description;
    PbLErrLine = ligne_;
}

void GestionErreur::Signaler(const std::exception& e)
{
    Enregistrer(e);
    Signaler();
}

void GestionErreur::Signaler(int32_t number, const QString& description, const QString& source)
{
    Enregistrer(number, description, source);
    Signaler();
}

void GestionErreur::Signaler()
{
    TraiterErreur(liste_, tag_);
}

}  // namespace Lib_Public

// Not yet built: placeholders so that other modules link.
namespace Lib_Public {
void TraiterErreur(int16_t, const QString&) {}
void TraceLog(int16_t, int16_t, int16_t, const QString&, bool, int16_t, const QString&, bool, const QString&) {}
void TraceLogEncadre(int16_t, int16_t, int16_t, const QString&, const QString&, bool) {}
void TraceLogForce(ListeLignes&, QString&, bool, int32_t, const QString&) {}
void TraceLogForce(ListeLignes&) {}
void TraceLogFermeture() {}
void LectureLog(const QString&, const QString&) {}
QString TexteDureeSysteme(int64_t) { return {}; }
QStringList EnteteTraceLog() { return {}; }
QDateTime Maintenant() { return QDateTime::currentDateTime(); }
void SetMaintenant(std::function<QDateTime()>) {}
void ReinitialiserTraceLog() {}
QString N2S(double, int16_t, int16_t, const QString&) { return {}; }
QString D2S(const QDateTime&) { return {}; }
QString D2S(const QDate&) { return {}; }
QString Date2StringEx(const QDateTime&, const QString&) { return {}; }
QString Tps2MinSec(int32_t, int16_t, const QString&, const QString&, bool) { return {}; }
QString Tps2MinSecCen(double, int16_t, const QString&) { return {}; }
QString Tps2MinSecMil(double, int16_t, const QString&, bool) { return {}; }
QString CompleterADroite(const QString&, const QString&, int32_t) { return {}; }
QString CompleterAGauche(const QString&, const QString&, int32_t) { return {}; }
QString RemplaceChaine(const QString&, const QString&, int32_t, int32_t) { return {}; }
void CheckValiditeValeurMin(int32_t& v, int32_t m) { if (v < m) v = m; }
QString RemoveAccent(const QString&, bool, bool, bool, bool, bool) { return {}; }
QString ClearChaine(QString& s) { return s; }
QString FormatsAutorises() { return {}; }
QString FiltreQt(const QString&) { return {}; }
QString CheckRep(const QString& s) { return s; }
void EclateRepFicExt(const QString&) {}
QString NettoieNomDeDossier(const QString& s) { return s; }
bool NomFichierCorrect(const QString&) { return true; }
int16_t CheckFreeFile(const QString&, const QString&, bool) { return 1; }
void LibererNumeroFichier(int16_t) {}
void InformationsFichier(const QString&, TypeInfosFichier&, bool, bool, bool) {}
QDateTime DateModificationFichier(const QString&, bool) { return {}; }
void OublierDateModificationFichier() {}
QDateTime DateZero() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }
void AfficherAuDessus(QWidget*, int16_t) {}
void SettingsPointer(const QList<QWidget*>&, const QString&, int16_t, int16_t) {}
int32_t SelectItem(QWidget*, const QString&, bool) { return -1; }
void SablierOn(QWidget*) {}
void SablierOff(QWidget*) {}
void AfficherFrmMsg(int16_t, const QString&) {}
QString FichierPositions() { return {}; }
void PositionFeuilleSauvegarde(QWidget*) {}
void PositionFeuille(QWidget*) {}
int16_t BorderStyle(const QWidget*) { return 1; }
}  // namespace Lib_Public
