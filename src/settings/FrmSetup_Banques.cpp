// Bank names and bank passwords. A name change shows at once in the main window's bank menu.
// A password is never kept in the clear: the hidden box TexteBanquePW and the key PW_NN hold a
// salted PBKDF2-SHA256 hash of it, and a typed password is checked against the hash in constant
// time. The typed texts live only as long as the check that needs them.
//
// A value in another form (the reversible scramble the Windows stations write, whose table this
// program does not have) can be neither checked nor dropped: it is kept and written back as it
// came, the bank stays locked, and the password dialogue lets the operator replace it.
#include <algorithm>
#include <array>

#include <QLabel>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QRandomGenerator>

#include "carts/Frm_Main.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetup_Interne.h"

using FrmSetupInterne::Lire;
using Lib_Public::GestionErreur;
using Lib_Public::N2S;

namespace {

// "$p5$" + 16 bytes of salt in hexadecimal + "$" + 32 bytes of key in hexadecimal.
const QString kPrefixe = QStringLiteral("$p5$");
constexpr int kOctetsSel = 16;
constexpr int kOctetsCle = 32;
constexpr int kIterations = 100000;

QString nn(int nBanque)
{
    return N2S(nBanque + 1, 2, 0, QStringLiteral("0"));
}

QByteArray deriver(const QString& sMotDePasse, const QByteArray& sel)
{
    QByteArray texte = sMotDePasse.toUtf8();
    const QByteArray cle =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, texte, sel, kIterations, kOctetsCle);
    texte.fill('\0');
    return cle;
}

bool estHexa(QStringView texte)
{
    for (QChar c : texte)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// Overwrites a typed password before its memory goes back.
void effacer(QString& texte)
{
    texte.fill(QChar(u'\0'));
    texte.clear();
}

}  // namespace

QString FrmSetup::EncodePw(const QString& sMotDePasse)
{
    // The effective password is what the stored form kept: its first 10 characters, without
    // leading and trailing blanks.
    QString effectif = sMotDePasse.left(kMotDePasseLongueur).trimmed();
    if (effectif.isEmpty())
        return QString();
    std::array<quint32, kOctetsSel / 4> alea{};
    QRandomGenerator::system()->fillRange(alea.data(), static_cast<qsizetype>(alea.size()));
    const QByteArray sel(reinterpret_cast<const char*>(alea.data()), kOctetsSel);
    const QByteArray cle = deriver(effectif, sel);
    effacer(effectif);
    return kPrefixe + QString::fromLatin1(sel.toHex()) + u'$' + QString::fromLatin1(cle.toHex());
}

bool FrmSetup::EstUnCodePw(const QString& sCode)
{
    const int finSel = kPrefixe.size() + 2 * kOctetsSel;
    return sCode.size() == kMotDePasseLongueurCode && sCode.startsWith(kPrefixe) && sCode[finSel] == u'$' &&
           estHexa(QStringView(sCode).mid(kPrefixe.size(), 2 * kOctetsSel)) &&
           estHexa(QStringView(sCode).mid(finSel + 1));
}

bool FrmSetup::ComparePw(const QString& sCode, const QString& sSaisie)
{
    if (!EstUnCodePw(sCode))
        return false;
    const int finSel = kPrefixe.size() + 2 * kOctetsSel;
    const QByteArray sel = QByteArray::fromHex(sCode.mid(kPrefixe.size(), 2 * kOctetsSel).toLatin1());
    const QByteArray attendue = QByteArray::fromHex(sCode.mid(finSel + 1).toLatin1());
    const QByteArray calculee = deriver(sSaisie, sel);
    // Every byte is compared whatever the first difference, so the time tells nothing.
    unsigned char difference = attendue.size() == calculee.size() ? 0 : 1;
    for (int i = 0; i < std::min(attendue.size(), calculee.size()); ++i)
        difference |= static_cast<unsigned char>(attendue[i] ^ calculee[i]);
    return difference == 0;
}

bool FrmSetup::MotDePasseBanqueCorrect(int16_t nBanque, const QString& sSaisie) const
{
    if (nBanque < 0 || nBanque > 39)
        return false;
    const QString code = TexteBanquePW[static_cast<size_t>(nBanque)]->text();
    return code.isEmpty() || ComparePw(code, sSaisie);
}

bool FrmSetup::MotDePasseBanqueIllisible(int16_t nBanque) const
{
    if (nBanque < 0 || nBanque > 39)
        return false;
    const QString code = TexteBanquePW[static_cast<size_t>(nBanque)]->text();
    return !code.isEmpty() && !EstUnCodePw(code);
}

QString FrmSetup::TexteMotDePasseIllisible()
{
    return QStringLiteral(
        "Le mot de passe de cette banque a été défini sous une forme que ce poste ne sait "
        "pas lire.");
}

void FrmSetup::chargerBanques(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Banques"));
    const QString section = QStringLiteral("Banques");
    for (int i = 0; i < 40; ++i)
        err.Pas(err.Ligne() + 10, [&] { LabelBanque[static_cast<size_t>(i)]->setText(nn(i)); });
    for (int i = 0; i < 40; ++i) {
        err.Pas(err.Ligne() + 10, [&] {
            TexteBanque[static_cast<size_t>(i)]->setText(
                Lire(section, QStringLiteral("Banque_") + nn(i), QStringLiteral("Banque n° ") + nn(i)));
        });
        err.Pas(err.Ligne() + 10, [&] {
            QString code = Lire(section, QStringLiteral("PW_") + nn(i), QString());
            if (code.trimmed().isEmpty()) {
                code.clear();
            } else if (!EstUnCodePw(code)) {
                // A form this program did not write (the scramble of the Windows stations) cannot
                // be checked here: the bank stays locked, and the value is kept to be written back
                // as it came. What it holds is never written to the trace.
                Lib_Public::TraceLog(-1, -1, -1,
                                     QStringLiteral("Warning: Bank ") + nn(i) +
                                         QStringLiteral(": the stored password is in a form this station "
                                                        "cannot read: the bank stays locked"));
            }
            TexteBanquePW[static_cast<size_t>(i)]->setText(code);
        });
    }
}

void FrmSetup::sauverBanques(FrmSetupInterne::Ecrivain& e)
{
    const QString section = QStringLiteral("Banques");
    for (int i = 0; i < 40; ++i) {
        e.Ecrire(section, QStringLiteral("Banque_") + nn(i), TexteBanque[static_cast<size_t>(i)]->text());
        // A form this program cannot read is left in the file as it was stored: its line is not
        // rewritten, so the blanks and quotes at its ends, which a read drops, stay too.
        if (MotDePasseBanqueIllisible(static_cast<int16_t>(i)))
            continue;
        e.Ecrire(section, QStringLiteral("PW_") + nn(i), TexteBanquePW[static_cast<size_t>(i)]->text());
    }
}

void FrmSetup::TexteBanque_Change(int Index)
{
    GestionErreur err(QStringLiteral("FrmSetup:TexteBanque_Change"));
    err.Pas(10, [&] {
        Frm_Main::instance()->MnuBanqueLoad[static_cast<size_t>(Index)]->setText(
            TexteBanque[static_cast<size_t>(Index)]->text());
    });
    PbBSetupModifie = true;
}

void FrmSetup::TexteBanquePW_Change(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CommandBanquePW_Click(int Index)
{
    GestionErreur err(QStringLiteral("FrmSetup:CommandBanquePW_Click"));
    if (Index < 0 || Index > 39) {
        err.Signaler(9);
        return;
    }
    const QString titre = QStringLiteral("Mot de passe");
    QLineEdit* stocke = TexteBanquePW[static_cast<size_t>(Index)];
    QString actuel, nouveau, confirmation;
    err.Pas(10, [&] {
        const QString code = stocke->text();
        if (MotDePasseBanqueIllisible(static_cast<int16_t>(Index))) {
            // The current password cannot be checked: the operator may replace it (or remove it),
            // which makes the bank's protection this program's own.
            if (Vb::MsgBox(TexteMotDePasseIllisible() +
                               QStringLiteral("\r\n\r\nVoulez-vous donner un nouveau mot de passe à cette "
                                              "banque ?"),
                           Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground,
                           windowTitle()) != Vb::vbYes)
                return;
        } else if (!code.isEmpty()) {
            actuel = Lib_Systeme::InputBoxPW(
                QStringLiteral(
                    "Saisissez le mot de passe actuel pour modifier la mot de passe de cette banque"),
                titre, QString());
            if (actuel.isEmpty())
                return;
            const bool correct = ComparePw(code, actuel);
            effacer(actuel);
            if (!correct) {
                Vb::MsgBox(QStringLiteral("Mot de passe incorrect."),
                           Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
                return;
            }
        }
        nouveau = Lib_Systeme::InputBoxPW(
            QStringLiteral("Saisissez le nouveau mot de passe\r\n"
                           "Ce mot de passe sera demandé pour accéder à la banque\r\n\r\n"
                           "Mémorisez le correctement"),
            titre, QString());
        if (nouveau.trimmed().isEmpty())
            return;
        confirmation = Lib_Systeme::InputBoxPW(QStringLiteral("Confirmez votre saisie"), titre, QString());
        if (confirmation.isEmpty()) {
            if (!code.isEmpty() &&
                Vb::MsgBox(QStringLiteral("Voulez-vous ne plus mettre de mot de passe à cette banque ?"),
                           Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground,
                           Frm_Main::instance()->windowTitle()) == Vb::vbYes)
                stocke->setText(QString());
            return;
        }
        if (nouveau.trimmed() == QStringLiteral("*"))
            return;
        if (nouveau.trimmed() == confirmation.trimmed())
            stocke->setText(EncodePw(nouveau));
        else
            Vb::MsgBox(
                QStringLiteral("Erreur de mot de passe: confirmation différente du mot de passe saisi"),
                Vb::vbCritical + Vb::vbMsgBoxSetForeground, Frm_Main::instance()->windowTitle());
    });
    effacer(actuel);
    effacer(nouveau);
    effacer(confirmation);
}
