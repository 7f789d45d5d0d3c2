#include "carts/TitreCartouche.h"

#include <QImage>
#include <QLabel>
#include <QStringList>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbLabel.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Data_Pervasive.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

namespace TitreCartouche {
namespace {

// A picture file of the shared image folder named by a database code: the code is outside input,
// so it only ever names a file inside that folder.
QString imagePartagee(const QString& sSousDossier, const QString& sCode)
{
    const QString nom = sCode.trimmed();
    if (nom.isEmpty())
        return QString();
    const auto chemin = PathMap::safeChildPath(
        Lib_Public::CheckRep(DossierShared) + QStringLiteral("Image/") + sSousDossier + QStringLiteral("/"),
        nom + QStringLiteral(".jpg"));
    return chemin ? *chemin : QString();
}

}  // namespace

int16_t lireEgal(int16_t nBase, int16_t nStation, int16_t nFichier, const QString& sCle, const QString& sTag)
{
    BtrOP = kBtrGetEqual;
    BtrNoCle = 0;
    BtrNoFichier = nFichier;
    BtrCle = sCle;
    Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, sTag);
    return BtrStatus;
}

bool sansPochette(const QString& sSongId)
{
    static const QStringList prefixes = {QStringLiteral("JIN"), QStringLiteral("LIN"), QStringLiteral("RUB"),
                                         QStringLiteral("INF"), QStringLiteral("EMI"), QStringLiteral("ANN"),
                                         QStringLiteral("CHR"), QStringLiteral("SPE"), QStringLiteral("PUB")};
    return prefixes.contains(sSongId.left(3));
}

QString imageDuMorceau(const QString& sCode, const QString& sCodeArtiste1, const QString& sTag)
{
    QString image = imagePartagee(QStringLiteral("Morceau"), sCode);
    if (image.isEmpty() || !Lib_Systeme::File_Exist(image, sTag, true)) {
        image = imagePartagee(QStringLiteral("Artiste"), sCodeArtiste1);
        if (image.isEmpty() || !Lib_Systeme::File_Exist(image, sTag, true))
            image.clear();
    }
    return image;
}

void afficherTextes(QLabel* artiste, QLabel* titre, const TypeCartouche& cartouche)
{
    QString texteArtiste = cartouche.ArtistLib;
    texteArtiste.replace(QStringLiteral(" & "), QStringLiteral(" && "));
    QString texteTitre = cartouche.SongLib;
    texteTitre.replace(QStringLiteral(" & "), QStringLiteral(" && "));
    artiste->clear();
    Vb::SetLabelCaption(artiste, texteArtiste);
    titre->clear();
    Vb::SetLabelCaption(titre, texteTitre);
}

QString pochette(const TypeCartouche& cartouche, const QString& sTag)
{
    if (sansPochette(cartouche.SongId) || FrmSetup::instance()->CheckColonnes[6]->Value() != 1)
        return QString();
    if (Lib_Systeme::File_Exist(cartouche.File.SoundImage, sTag, false))
        return cartouche.File.SoundImage;
    if (const QString defaut = DossierApplication + QStringLiteral("KX7_Trelvin_Cartouche.bmp");
        Lib_Systeme::File_Exist(defaut, sTag, false))
        return defaut;
    return QString();
}

void montrerPochette(PictureBox* pochette,
                     const QString& sImage,
                     const QString& sImageTitre,
                     const QString& sTitreFenetre)
{
    const QImage picture(PathMap::toLocal(sImage));
    if (picture.isNull()) {
        Vb::MsgBox(QStringLiteral("Image non valide pour le fichier:\n\n") + sImageTitre,
                   Vb::vbCritical + Vb::vbMsgBoxSetForeground, sTitreFenetre);
        pochette->hide();
        return;
    }
    pochette->setPicture(picture);
    pochette->show();
}

}  // namespace TitreCartouche
