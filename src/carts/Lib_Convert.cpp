#include "carts/Lib_Convert.h"

#include <atomic>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include "carts/FrmMsg.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "common/VbNumber.h"
#include "engine/Lib_DirectX.h"
#include "platform/converter/FfmpegConverter.h"

QString Lib_Convert::ErreurConversion;

namespace Lib_Convert {

namespace {

using Lib_Public::GestionErreur;

QString& programmeChoisi()
{
    static QString programme;
    return programme;
}

void trace(const QString& texte)
{
    Lib_Public::TraceLog(-1, -1, -1, texte, false, -1, QString(), true);
}

// A setting: the leading number of its text rounded to 32 bits; an overflow is reported (6) and
// reads as 0, as the driver then went on with its next step.
int32_t lireReglage(const QString& sTexte, GestionErreur& err)
{
    bool ok = true;
    const std::optional<int32_t> valeur = Vb::CLng(Vb::Val(sTexte, &ok));
    if (ok && valeur)
        return *valeur;
    err.Signaler(6);
    return 0;
}

QString texteEchec(const converter::Result& r,
                   const QString& sProgramme,
                   const QString& sCible,
                   int32_t nCodec)
{
    using converter::Outcome;
    switch (r.outcome) {
        case Outcome::UnknownCodec:
            return QStringLiteral("Codec inconnu: ") + QString::number(nCodec);
        case Outcome::TargetExists:
            return QStringLiteral("Le fichier cible existe déjà: ") + sCible;
        case Outcome::NoWorkFolder:
            return QStringLiteral("Impossible de créer un dossier temporaire dans: ") +
                   QFileInfo(sCible).absolutePath();
        case Outcome::StartFailed:
            return QStringLiteral("Impossible de lancer le convertisseur: ") + sProgramme;
        case Outcome::ExitFailed:
            return r.exitCode >= 0 ? QStringLiteral("Le convertisseur a échoué (code ") +
                                         QString::number(r.exitCode) + QStringLiteral(")")
                                   : QStringLiteral("Le convertisseur s'est arrêté anormalement");
        case Outcome::EmptyOutput:
            return QStringLiteral("Le convertisseur n'a produit aucun son: ") + sCible;
        case Outcome::Unreadable:
            return QStringLiteral("Le son converti est illisible: ") + sCible;
        case Outcome::TimedOut:
            return QStringLiteral("Conversion abandonnée après ") + QString::number(kAttenteConvertisseurMs) +
                   QStringLiteral(" ms");
        case Outcome::Abandoned:
            return QStringLiteral("Conversion abandonnée: fermeture du programme");
        case Outcome::MoveFailed:
            return QStringLiteral("Impossible de déplacer le son converti vers: ") + sCible;
        case Outcome::Converted:
            break;
    }
    return QString();
}

}  // namespace

QString SetProgrammeConvertisseur(const QString& sProgramme)
{
    QString ancien = programmeChoisi();
    programmeChoisi() = sProgramme;
    return ancien;
}

QString NomFichierLibre(const QString& sChemin)
{
    const QFileInfo info(sChemin);
    if (!info.exists() && !info.isSymLink())
        return sChemin;
    const QString dossier = sChemin.left(sChemin.size() - info.fileName().size());
    const QString suffixe = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString base = info.fileName().left(info.fileName().size() - suffixe.size());
    for (int n = 1;; ++n) {
        const QString chemin = dossier + base + u'_' + QString::number(n) + suffixe;
        const QFileInfo essai(chemin);
        if (!essai.exists() && !essai.isSymLink())
            return chemin;
    }
}

bool ConvertSonDetermineVersion(bool& bCoreConverter, QString& sExecutable)
{
    GestionErreur err(QStringLiteral("Lib_Convert:ConvertSonDetermineVersion"));
    bool trouve = false;
    err.Pas(10, [&] {
        const QString choisi = programmeChoisi();
        if (!choisi.isEmpty()) {
            sExecutable = choisi;
            const QFileInfo info(choisi);
            trouve = info.isFile() && info.isExecutable();
        } else {
            const QString chemin = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
            sExecutable = chemin.isEmpty() ? QStringLiteral("ffmpeg") : chemin;
            trouve = !chemin.isEmpty();
        }
        // The automation generation of the original converter does not exist here: a converter
        // found is always the command-line kind.
        if (trouve)
            bCoreConverter = true;
    });
    return trouve;
}

bool ConvertSonV13V14(const QString& sExecutable,
                      const QString& sFichierSource,
                      QString& sFichierCible,
                      const QString& sCodec,
                      const QString& sFrequence,
                      const QString& sDebit,
                      const QString& sCanaux,
                      const QString& sQualite)
{
    GestionErreur err(QStringLiteral("Lib_Convert:ConvertSonV13V14"));
    bool resultat = false;
    if (PbBQuitterApplication)
        return false;

    converter::Format format;
    QString fichierErreur;
    err.Pas(10, [&] {
        format.codec = lireReglage(sCodec, err);
        format.sampleRate = lireReglage(sFrequence, err);
        format.bitRate = lireReglage(sDebit, err);
        format.channels = lireReglage(sCanaux, err);
        format.quality = lireReglage(sQualite, err);
    });
    err.Pas(20, [&] {
        Lib_Public::EclateRepFicExt(sFichierCible);
        fichierErreur = DossierLog + PbTRepFicExt.Fic + QStringLiteral("_Err_Convert.log");
        // The target's folder is made when missing: the converter writes beside it first.
        const QString dossier = QFileInfo(sFichierCible).absolutePath();
        if (!QFileInfo(dossier).isDir())
            Lib_Systeme::VerificationEtCreationRepertoire(Lib_Public::CheckRep(dossier), true);
    });

    converter::Result r;
    err.Pas(30, [&] {
        // The converter runs and its output is opened beside the interface thread, which serves
        // the wall's orders meanwhile; the quit abandons it.
        auto abandon = std::make_shared<std::atomic<bool>>(false);
        auto fini = std::make_shared<std::atomic<bool>>(false);
        auto sortie = std::make_shared<converter::Result>();
        converter::Job job;
        job.program = sExecutable;
        job.source = sFichierSource;
        job.target = sFichierCible;
        job.format = format;
        job.limitMs = kAttenteConvertisseurMs;
        job.clock = [] { return Lib_Systeme::CompteurMilliSec(); };
        job.abandon = [abandon] { return abandon->load(std::memory_order_acquire); };
        const bool attendu = Lib_DirectX::AttendreACoteBrut([job, sortie, fini] {
            *sortie = converter::convert(job);
            fini->store(true, std::memory_order_release);
        });
        if (!attendu) {
            // The quit: the converter is ended and its output deleted before the conversion is
            // told failed, which takes a pass of its wait and the end of a killed process.
            abandon->store(true, std::memory_order_release);
            while (!fini->load(std::memory_order_acquire))
                QThread::msleep(1);
        }
        r = *sortie;
    });

    err.Pas(40, [&] {
        if (r.outcome == converter::Outcome::Converted) {
            // An empty error file means success, as the converter left it.
            if (!DossierLog.isEmpty() && QFileInfo(fichierErreur).isFile() &&
                QFileInfo(fichierErreur).size() == 0)
                Lib_Systeme::File_Delete(fichierErreur, err.Tag(), 1168, nullptr);
            resultat = true;
            return;
        }
        QStringList lignes;
        lignes << texteEchec(r, sExecutable, sFichierCible, format.codec);
        lignes << r.messages;
        ErreurConversion = lignes.first();
        // The error file stays in the log folder for the operator; without a log folder (no
        // working folders yet) the trace alone tells it.
        if (!DossierLog.isEmpty()) {
            Lib_Systeme::VerificationEtCreationRepertoire(DossierLog, true);
            TextFile::writeLines(fichierErreur, lignes);
        }
        for (const QString& ligne : lignes)
            trace(QStringLiteral("Err: Convert (V13/V14): ") + ligne);
    });
    return resultat;
}

bool ConvertSon(QString sFichierSource,
                QString sFichierCible,
                QString sCodec,
                QString sFrequence,
                QString sDebit,
                QString sCanaux,
                QString sQualite,
                bool bSupprimerCible)
{
    const QString tag = QStringLiteral("Lib_Convert:ConvertSon");
    GestionErreur err(tag);
    bool resultat = false;
    bool splashOuvert = false;

    err.Pas(10, [&] {
        if (PbBFrmMsgOuverte == 0) {
            Lib_Public::AfficherFrmMsg(-1, tag);
            splashOuvert = true;
        }
    });
    err.Pas(20, [&] {
        trace(QStringLiteral("Convert: ") + sFichierSource + QStringLiteral(" to ") + sFichierCible +
              QStringLiteral(" |Start"));
        // A failure traced below is always this conversion's, never an earlier one's.
        ErreurConversion.clear();
    });

    bool continuer = true;
    err.Pas(30, [&] {
        Lib_Public::EclateRepFicExt(sFichierCible);
        if (PbTRepFicExt.Fic.trimmed().isEmpty()) {
            ErreurConversion = QStringLiteral("Pas de nom de fichier cible");
            continuer = false;
        }
    });
    if (continuer) {
        err.Pas(40, [&] {
            if (!bSupprimerCible || PbTRepFicExt.Ext.compare(QLatin1String(".s48"), Qt::CaseInsensitive) != 0)
                return;
            if (!QFileInfo::exists(sFichierCible))
                return;
            trace(QStringLiteral("Convert: Target file found: ") + sFichierCible);
            // The one file named, never a pattern: a name holding "*" or "?" is a plain name here.
            QFile::remove(sFichierCible);
            if (QFileInfo::exists(sFichierCible))
                trace(QStringLiteral("Convert: Unable to delete target file"));
            else
                trace(QStringLiteral("Convert: Target file deleted"));
        });
        bool ligneDeCommande = false;
        QString executable;
        err.Pas(50, [&] {
            if (!ConvertSonDetermineVersion(ligneDeCommande, executable)) {
                ErreurConversion = QStringLiteral("dBPowerAmp n'est pas installé sur ce poste");
                continuer = false;
            }
        });
        if (continuer) {
            err.Pas(60, [&] {
                resultat = ConvertSonV13V14(executable, sFichierSource, sFichierCible, sCodec, sFrequence,
                                            sDebit, sCanaux, sQualite);
            });
        }
    }

    err.Pas(80, [&] {
        if (!resultat) {
            trace(QStringLiteral("Err: Convert: ") + ErreurConversion);
            trace(QStringLiteral("Err: Convert: ") + sFichierSource + QStringLiteral(" to ") + sFichierCible);
        } else {
            trace(QStringLiteral("Convert: ") + sFichierSource + QStringLiteral(" to ") + sFichierCible +
                  QStringLiteral(" |End"));
        }
    });
    err.Pas(90, [&] {
        if (splashOuvert)
            Lib_Public::AfficherFrmMsg(0, tag);
    });
    return resultat;
}

}  // namespace Lib_Convert
